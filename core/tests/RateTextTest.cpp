// SPDX-License-Identifier: MIT
#include "core/RateText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The rate is in bytes even where the expected text is in bits, so those rows imply a factor of 8.
struct TRateCase {
  const char* Name;
  std::int64_t BytesPerSecond;
  bool UnitBps;
  const char* Expected;
};

class RateTextCase : public testing::TestWithParam<TRateCase> {};

TEST_P(RateTextCase, Reads) {
  const TRateCase& c = GetParam();
  EXPECT_EQ(RateText(c.BytesPerSecond, c.UnitBps), c.Expected);
}

// The unit is chosen from the exact rate and the figure is then truncated to two decimals. 124,999
// bytes are 999,992 bits: still Kbps, shown as 999.99 and not 1000.00, while 125,000 bytes reach
// 1.00 Mbps. Negative rates read as zero. INT64_MAX times 8 does not fit 64 bits, so the last row
// expects the number of bits to stop at INT64_MAX.
INSTANTIATE_TEST_SUITE_P(
    Cases, RateTextCase,
    testing::Values(TRateCase{"Zero", 0, true, "0.00 Kbps"},
                    TRateCase{"ZeroBytes", 0, false, "0.00 KB/s"},
                    // 12.34 Mbps is 1,542,500 bytes per second.
                    TRateCase{"Megabits", 1'542'500, true, "12.34 Mbps"},
                    TRateCase{"MegabitsTruncated", 1'542'624, true, "12.34 Mbps"},
                    TRateCase{"OneMegabitish", 127'500, true, "1.02 Mbps"},
                    TRateCase{"KiloIs1000", 1000, false, "1.00 KB/s"},
                    TRateCase{"BelowAKilo", 62, true, "0.49 Kbps"},
                    TRateCase{"LastKilo", 124'999, true, "999.99 Kbps"},
                    TRateCase{"FirstMega", 125'000, true, "1.00 Mbps"},
                    TRateCase{"MegaBytes", 1'540'000, false, "1.54 MB/s"},
                    TRateCase{"Giga", 12'500'000'000, true, "100.00 Gbps"},
                    TRateCase{"GigaBytes", 2'500'000'000, false, "2.50 GB/s"},
                    TRateCase{"Negative", -5, true, "0.00 Kbps"},
                    TRateCase{"Largest", INT64_MAX, true, "9223372036.85 Gbps"}),
    [](const auto& info) { return std::string(info.param.Name); });

// With a unit given, the size of the rate no longer picks the prefix. Small rates may shrink to
// 0.00 and large ones grow past 1000: 1,540,000 bytes are 0.00 GB/s or 1540.00 KB/s. Truncation
// and the zero for negative rates stay the same.
TEST(RateText, APinnedUnitKeepsItsPrefixForEveryRate) {
  struct TCase {
    std::int64_t BytesPerSecond;
    bool UnitBps;
    TRateUnit Unit;
    const char* Expected;
  };
  const TCase cases[] = {
      {0, true, TRateUnit::Mega, "0.00 Mbps"},
      // 496 bit/s: below a hundredth of a megabit.
      {62, true, TRateUnit::Mega, "0.00 Mbps"},
      {62, true, TRateUnit::Kilo, "0.49 Kbps"},
      // 999,992 bit/s truncates to 0.99, never rounds up to 1.00.
      {124'999, true, TRateUnit::Mega, "0.99 Mbps"},
      // 100 Gbit/s in each unit.
      {12'500'000'000, true, TRateUnit::Kilo, "100000000.00 Kbps"},
      {12'500'000'000, true, TRateUnit::Mega, "100000.00 Mbps"},
      {12'500'000'000, true, TRateUnit::Giga, "100.00 Gbps"},
      {12'500'000'000, false, TRateUnit::Kilo, "12500000.00 KB/s"},
      {1'540'000, false, TRateUnit::Kilo, "1540.00 KB/s"},
      {1'540'000, false, TRateUnit::Giga, "0.00 GB/s"},
      {2'500'000'000, false, TRateUnit::Mega, "2500.00 MB/s"},
      {-5, true, TRateUnit::Giga, "0.00 Gbps"},
      // INT64_MAX / 8 bytes is 9,223,372,036,854,775,800 bit/s.
      {INT64_MAX, true, TRateUnit::Kilo, "9223372036854775.80 Kbps"},
  };
  // The rate is printed on failure because several rows differ only in their unit.
  for (const TCase& c : cases)
    EXPECT_EQ(RateText(c.BytesPerSecond, c.UnitBps, c.Unit), c.Expected) << c.BytesPerSecond;
}

}  // namespace
