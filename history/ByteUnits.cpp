// SPDX-License-Identifier: MIT
#include "history/ByteUnits.h"

#include <cctype>
#include <cstdio>

namespace {
// Wide enough for any byte count times 100.
__extension__ using TWide = __int128;
}  // namespace

// Tries each unit in turn and returns at the first whose rounded value fits in three digits. The
// tests use the rounded figure, so 999,999 bytes gives 1000 in kB, fails all three tests there and
// comes out of the MB round as 100 hundredths.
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
    // Rounded afresh from bytes, not from hundredths, so nothing is rounded twice. 9,995 bytes
    // makes 1000 hundredths of a kB, one too many, and 100 tenths: "10.0 kB".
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

// Keeps the digits before and after the point as two integers, so no floating-point rounding
// enters: "1.5TB" gives whole 1, fraction 5 and fractionScale 10, hence 10^12 + 5 * 10^12 / 10
// bytes.
std::optional<std::int64_t> ParseBytes(const std::string& text) {
  std::size_t at = 0;
  TWide whole = 0, fraction = 0, fractionScale = 1;
  int digits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) break;
    // More digits than any count in range needs.
    if (++digits > 24) return std::nullopt;
    if (point) {
      fraction = fraction * 10 + (c - '0');
      fractionScale *= 10;
    } else {
      whole = whole * 10 + (c - '0');
    }
  }
  // Refuses "." and "5.", while ".5 kB" passes as 500 bytes.
  if (digits == 0 || (point && fractionScale == 1)) return std::nullopt;
  if (at < text.size() && text[at] == ' ') ++at;
  std::string unit;
  for (; at < text.size(); ++at)
    unit += static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
  static constexpr std::pair<const char*, int> kUnits[] = {
      {"b", 0}, {"kb", 3}, {"mb", 6}, {"gb", 9}, {"tb", 12}};
  for (const auto& [name, power] : kUnits) {
    if (unit != name) continue;
    TWide scale = 1;
    for (int i = 0; i < power; ++i) scale *= 10;
    // Exact: a fraction that does not come to whole bytes is refused.
    if ((fraction * scale) % fractionScale != 0) return std::nullopt;
    // Cannot overflow: 24 digits times 10^12 stays below 10^36, well within 128 bits.
    const TWide bytes = whole * scale + fraction * scale / fractionScale;
    if (bytes > INT64_MAX) return std::nullopt;
    return static_cast<std::int64_t>(bytes);
  }
  return std::nullopt;
}
