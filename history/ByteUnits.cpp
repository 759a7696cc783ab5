// SPDX-License-Identifier: MIT
#include "history/ByteUnits.h"

#include <cstdio>

namespace {
// Wide enough for any byte count times 100.
__extension__ using TWide = __int128;
}  // namespace

std::string FormatBytes(std::int64_t count) {
  if (count < 0) count = 0;
  const TWide bytes = count;
  if (bytes < 1000) return std::to_string(count) + " B";
  static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB"};
  // Integer arithmetic: hundredths of the unit, rounded half up, so that
  // 999,999 bytes shows as "1.00 MB", never "1000 kB".
  TWide scale = 1000;
  for (int u = 0; u < 4; ++u) {
    const TWide hundredths = (bytes * 100 + scale / 2) / scale;
    const bool last = u == 3;
    char text[48];
    if (hundredths < 1000) {
      std::snprintf(text, sizeof text, "%lld.%02lld %s", static_cast<long long>(hundredths / 100),
                    static_cast<long long>(hundredths % 100), kUnits[u]);
      return text;
    }
    const TWide tenths = (bytes * 10 + scale / 2) / scale;
    if (tenths < 1000) {
      std::snprintf(text, sizeof text, "%lld.%lld %s", static_cast<long long>(tenths / 10),
                    static_cast<long long>(tenths % 10), kUnits[u]);
      return text;
    }
    const TWide whole = (bytes + scale / 2) / scale;
    if (whole < 1000 || last) {
      std::snprintf(text, sizeof text, "%lld %s", static_cast<long long>(whole), kUnits[u]);
      return text;
    }
    scale *= 1000;
  }
  return {};
}
