// SPDX-License-Identifier: MIT
#include "router/CounterWrap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct TWrapCase {
  const char* Name;
  int Bits;
  std::uint64_t Before, After;
  std::chrono::nanoseconds Between;
  std::int64_t Moved;  // what the total grows by
  bool Reset;
};

class CounterWrapRow : public testing::TestWithParam<TWrapCase> {};

TEST_P(CounterWrapRow, CountsWhatMoved) {
  const TWrapCase& c = GetParam();
  // 100 MB/s at the most.
  TCounterWrap wrap(c.Bits, 100'000'000);
  const TCounterWrap::TStep first = wrap.Feed(c.Before, 10s);
  EXPECT_TRUE(first.Reset);  // the first answer is a baseline
  const TCounterWrap::TStep next = wrap.Feed(c.After, 10s + c.Between);
  EXPECT_EQ(next.Total - first.Total, c.Moved);
  EXPECT_EQ(next.Reset, c.Reset);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CounterWrapRow,
    testing::Values(TWrapCase{"Grows", 32, 1000, 5000, 1s, 4000, false},
                    // 296 to the wrap and 4000 past it, well within a second's line.
                    TWrapCase{"WrapsAt4GiB", 32, 4'294'967'000u, 4000, 1s, 4296, false},
                    // Would mean 4 GB in a second: the router restarted.
                    TWrapCase{"RestartIsNoWrap", 32, 50'000, 10, 1s, 0, true},
                    // The same fall after a minute's silence fits the line: a wrap.
                    TWrapCase{"WrapAfterASilence", 32, 50'000, 10, 60s, 4'294'917'306, false},
                    // A 64-bit counter that went down never wrapped.
                    TWrapCase{"SixtyFourBitsDown", 64, 4'294'967'000u, 4000, 60s, 0, true},
                    TWrapCase{"SixtyFourBitsPast4GiB", 64, 4'294'967'000u, 4'294'971'000u, 1s, 4000,
                              false},
                    // Values past 32 bits from a 32-bit counter are its low bits.
                    TWrapCase{"HighBitsIgnored", 32, (1ull << 32) + 10, 20, 1s, 10, false},
                    TWrapCase{"Unchanged", 32, 77, 77, 1s, 0, false}),
    [](const testing::TestParamInfo<TWrapCase>& info) { return info.param.Name; });

TEST(CounterWrap, TotalNeverGoesDownOverManyWraps) {
  TCounterWrap wrap(32, TCounterWrap::kDefaultMaxRate);
  std::uint64_t raw = 0;
  std::int64_t last = wrap.Feed(raw, 0s).Total;
  // 1 GB a second for 20 s wraps five times.
  for (int s = 1; s <= 20; ++s) {
    raw = (raw + 1'000'000'000) & 0xFFFF'FFFFu;
    const TCounterWrap::TStep step = wrap.Feed(raw, std::chrono::seconds(s));
    EXPECT_FALSE(step.Reset) << s;
    EXPECT_EQ(step.Total - last, 1'000'000'000) << s;
    last = step.Total;
  }
  EXPECT_EQ(last, 20'000'000'000);
}

}  // namespace
