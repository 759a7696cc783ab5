// SPDX-License-Identifier: MIT
#include "core/RateText.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Rates stop here, so that bits (x 8) cannot overflow.
constexpr std::int64_t kMaxRate = INT64_MAX / 8;

}  // namespace

std::string RateText(std::int64_t bytesPerSecond, bool unitBps, TRateUnit pinned) {
  std::int64_t value = bytesPerSecond < 0 ? 0 : bytesPerSecond;
  if (value > kMaxRate) value = kMaxRate;
  if (unitBps) value *= 8;
  struct TUnit {
    std::int64_t Size;
    const char* Bits;
    const char* Bytes;
  };
  static constexpr TUnit kUnits[] = {
      {1'000'000'000, "Gbps", "GB/s"}, {1'000'000, "Mbps", "MB/s"}, {1'000, "Kbps", "KB/s"}};
  // Kilo is also what Auto falls back on below 1000, so 0 reads "0.00 Kbps" or "0.00 KB/s".
  const TUnit* unit = &kUnits[2];
  switch (pinned) {
    case TRateUnit::Giga:
      unit = &kUnits[0];
      break;
    case TRateUnit::Mega:
      unit = &kUnits[1];
      break;
    case TRateUnit::Kilo:
      break;
    case TRateUnit::Auto:
      // The table runs from giga down, so the first unit that fits is the largest.
      for (const TUnit& u : kUnits) {
        if (value >= u.Size) {
          unit = &u;
          break;
        }
      }
      break;
  }
  // Whole hundredths of the unit, truncated: 1,549,999 bytes per second / 10,000 is 154, printed
  // as "1.54 MB/s". Rounding instead could show "1000.00 Kbps" just below a mega.
  const std::int64_t hundredths = value / (unit->Size / 100);
  char text[48];
  std::snprintf(text, sizeof text, "%" PRId64 ".%02" PRId64 " %s", hundredths / 100,
                hundredths % 100, unitBps ? unit->Bits : unit->Bytes);
  return text;
}
