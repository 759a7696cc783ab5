// SPDX-License-Identifier: MIT
#include "core/RateText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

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

}  // namespace
