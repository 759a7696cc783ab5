// SPDX-License-Identifier: MIT
#include "measure/AutoFullScale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ifmeter/ifmeter.h"
#include "ifmeter/ifmeter_fake.h"
#include "measure/TrafficSampler.h"
#include "measure/tests/AllocationCounter.h"

namespace {

using std::chrono::nanoseconds;

constexpr std::int64_t Ms(std::int64_t ms) {
  return ms * 1'000'000;
}

// The series is in the unit the meter shows: a scale in bits is 1, 2 or 5
// times a power of ten in bits per second, never a bytes step times 8.
TEST(AutoFullScaleFor, RoundsUpToTheOneTwoFiveSeriesOfTheUnitShown) {
  const struct {
    std::int64_t Rate;
    std::int64_t Bytes;  // the scale in B/s when the meter shows bytes ...
    std::int64_t Bits;   // ... and in B/s when it shows bits
  } cases[] = {
      {-5, 1000, 1250},  // the floor: 1 KB/s, 10 kbit/s (the first bits step not below it)
      {0, 1000, 1250},
      {1000, 1000, 1250},
      {1001, 2000, 1250},
      {1251, 2000, 2500},                                // 10.008 kbit/s: 20 kbit/s
      {2001, 5000, 2500},                                // 16.008 kbit/s: 20 kbit/s
      {5001, 10000, 6250},                               // 40.008 kbit/s: 50 kbit/s
      {12'345, 20'000, 12'500},                          // 98.76 kbit/s: 100 kbit/s
      {1'250'000, 2'000'000, 1'250'000},                 // 10 Mbit/s exactly
      {2'500'000, 5'000'000, 2'500'000},                 // 20 Mbit/s: 20, not 40 Mbit/s
      {5'000'000, 5'000'000, 6'250'000},                 // 5 MB/s = 40 Mbit/s: 50 Mbit/s
      {6'250'001, 10'000'000, 12'500'000},               // past 50 Mbit/s: 100 Mbit/s
      {125'000'000, 200'000'000, 125'000'000},           // 1 Gbit/s
      {1'250'000'000, 2'000'000'000, 1'250'000'000},     // 10 Gbit/s, past 32 bits below
      {12'500'000'000, 20'000'000'000, 12'500'000'000},  // 100 Gbit/s
      {kMaxTrafficRate, 2'000'000'000'000'000'000, 1'250'000'000'000'000'000},
      {INT64_MAX, 5'000'000'000'000'000'000, 6'250'000'000'000'000'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rate);
    EXPECT_EQ(c.Bytes, AutoFullScaleFor(c.Rate));
    EXPECT_EQ(c.Bits, AutoFullScaleFor(c.Rate, true));
  }
}

// 20 Mbit/s on a meter in bits reads 100 % of 20 Mbit/s; switching the
// unit rescales the window it already holds.
TEST(TrafficSamplerAutoScale, RoundsInTheUnitShownAndFollowsAUnitChange) {
  TTrafficSampler sampler([] { return nanoseconds(0); });
  sampler.SetMaxTransfer(0, 0, 0);
  sampler.SetGraphWindow(3, 3, 3);
  sampler.SetUnitBits(true);
  sampler.Step("eth0", 0, 0, nanoseconds(0));
  TTrafficSample s = sampler.Step("eth0", 2'500'000, 0, nanoseconds(Ms(1000)));
  EXPECT_EQ(2'500'000, s.FullScaleIn);
  EXPECT_EQ(10000, s.UsageIn);
  EXPECT_EQ(2'500'000, sampler.AutoIn().Scale());
  sampler.SetUnitBits(false);
  EXPECT_EQ(5'000'000, sampler.AutoIn().Scale());
  s = sampler.Step("eth0", 5'000'000, 0, nanoseconds(Ms(2000)));
  EXPECT_EQ(5'000'000, s.FullScaleIn);
  EXPECT_EQ(5000, s.UsageIn);
}

struct TWindowCase {
  const char* Name;
  std::int32_t Window;
  std::vector<std::int64_t> Rates;  // pushed in this order
  std::vector<std::int64_t> Want;   // the scale after each push
};

std::ostream& operator<<(std::ostream& os, const TWindowCase& c) {
  return os << c.Name;
}

const TWindowCase kWindowCases[] = {
    {"Rising", 3, {500, 1500, 3000, 7000, 12000}, {1000, 2000, 5000, 10000, 20000}},
    // The scale holds while the peak is in the graph, then steps down.
    {"Falling", 3, {12000, 7000, 3000, 1500, 500, 0}, {20000, 20000, 20000, 10000, 5000, 2000}},
    {"SingleSpikeScrollsOut",
     4,
     {100, 90'000, 100, 100, 100, 100, 100},
     {1000, 100'000, 100'000, 100'000, 100'000, 1000, 1000}},
    {"AllZero", 5, {0, 0, 0, 0, 0, 0, 0}, {1000, 1000, 1000, 1000, 1000, 1000, 1000}},
    // Equal peaks: the later one keeps the scale up after the earlier leaves.
    {"EqualPeaks", 2, {4000, 4000, 0, 0}, {5000, 5000, 5000, 1000}},
    {"WindowOfOneFollowsEachSample", 1, {3000, 100, 60'000}, {5000, 1000, 100'000}},
    {"WindowBelowOneCountsAsOne", 0, {3000, 100}, {5000, 1000}},
    {"NegativeCountsAsZero", 2, {-7000, 1500}, {1000, 2000}},
};

class AutoFullScaleWindow : public testing::TestWithParam<TWindowCase> {};

TEST_P(AutoFullScaleWindow, ScaleAfterEachSample) {
  const TWindowCase& c = GetParam();
  TAutoFullScale scale(c.Window);
  ASSERT_EQ(c.Rates.size(), c.Want.size());
  for (std::size_t i = 0; i < c.Rates.size(); ++i)
    EXPECT_EQ(c.Want[i], scale.Push(c.Rates[i])) << "after sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoFullScaleWindow, testing::ValuesIn(kWindowCases),
                         [](const testing::TestParamInfo<TWindowCase>& info) {
                           return std::string(info.param.Name);
                         });

// Against a brute-force maximum over the window, on a long irregular series.
TEST(AutoFullScale, HighestIsTheMaximumOfTheLastWindowSamples) {
  for (const std::int32_t window : {1, 2, 7, 36}) {
    TAutoFullScale scale(window);
    std::vector<std::int64_t> pushed;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 500; ++i) {
      seed = seed * 1103515245u + 12345u;
      const std::int64_t rate = (seed >> 8) % 100'000;
      pushed.push_back(rate);
      scale.Push(rate);
      std::int64_t highest = 0;
      for (std::size_t k = pushed.size() > static_cast<std::size_t>(window)
                               ? pushed.size() - static_cast<std::size_t>(window)
                               : 0;
           k < pushed.size(); ++k)
        highest = std::max(highest, pushed[k]);
      ASSERT_EQ(highest, scale.Highest()) << "window " << window << ", sample " << i;
    }
  }
}

TEST(AutoFullScale, RatesOfTheWindowOldestFirst) {
  TAutoFullScale scale(3);
  const auto rates = [&scale] {
    std::vector<std::int64_t> all;
    scale.ForEachRate([&](std::int64_t rate) { all.push_back(rate); });
    return all;
  };
  EXPECT_EQ(std::vector<std::int64_t>{}, rates());
  scale.Push(10);
  scale.Push(20);
  EXPECT_EQ((std::vector<std::int64_t>{10, 20}), rates());
  scale.Push(-5);
  scale.Push(40);
  scale.Push(50);
  EXPECT_EQ((std::vector<std::int64_t>{0, 40, 50}), rates());
  scale.Clear();
  EXPECT_EQ(std::vector<std::int64_t>{}, rates());
}

TEST(AutoFullScale, SetWindowForgetsAndPushAllocatesNothing) {
  TAutoFullScale scale(8);
  scale.Push(90'000);
  scale.SetWindow(4);
  EXPECT_EQ(0, scale.Highest());
  const std::int64_t before = AllocationCount();
  for (int i = 0; i < 100; ++i) scale.Push(i * 37 % 11);
  EXPECT_EQ(before, AllocationCount());
}

// The sampler uses the automatic scale where none is configured, per
// direction, over the graphs' windows.
TEST(TrafficSamplerAutoScale, UsagesAreOfTheAutomaticScaleOfTheGraphWindow) {
  TTrafficSampler sampler([] { return nanoseconds(0); });
  sampler.SetMaxTransfer(0, 0, 12'500);  // Outgoing keeps its own full scale
  sampler.SetGraphWindow(3, 2, 3);
  sampler.Step("eth0", 0, 0, nanoseconds(0));
  // 8000 in, 2000 out: Total 10000 on 10000, In 8000 on 10000.
  TTrafficSample s = sampler.Step("eth0", 8000, 2000, nanoseconds(Ms(1000)));
  EXPECT_EQ(10000, s.FullScaleTotal);
  EXPECT_EQ(10000, s.UsageTotal);
  EXPECT_EQ(10000, s.FullScaleIn);
  EXPECT_EQ(8000, s.UsageIn);
  EXPECT_EQ(12'500, s.FullScaleOut);
  EXPECT_EQ(1600, s.UsageOut);
  // A quieter second: the peak is still in both windows.
  s = sampler.Step("eth0", 9000, 2000, nanoseconds(Ms(2000)));
  EXPECT_EQ(10000, s.FullScaleIn);
  EXPECT_EQ(1000, s.UsageIn);
  // The In graph is two samples wide: the peak has left it, not Total's.
  s = sampler.Step("eth0", 9500, 2000, nanoseconds(Ms(3000)));
  EXPECT_EQ(1000, s.FullScaleIn);
  EXPECT_EQ(5000, s.UsageIn);
  EXPECT_EQ(10000, s.FullScaleTotal);
}

TEST(TrafficSamplerAutoScale, UnknownSpeedDrawsOnTheFirstTrafficInsteadOfStayingAtZero) {
  TTrafficSampler sampler([] { return nanoseconds(0); });
  sampler.SetMaxTransfer(0, 0, 0);
  sampler.SetGraphWindow(36, 36, 36);
  sampler.Step("wlan0", 0, 0, nanoseconds(0));
  const TTrafficSample s = sampler.Step("wlan0", 300, 0, nanoseconds(Ms(1000)));
  EXPECT_EQ(3000, s.UsageIn);  // 300 B/s of the 1 KB/s floor: 30.00 %
  EXPECT_EQ(3000, s.UsageTotal);
}

// A failed read never shows as a doubled rate: it shows nothing, and the
// next good read is divided by the time since the last good one.
TEST(TrafficSamplerFailedRead, NextGoodReadGivesTheTrueRate) {
  TTrafficSampler sampler([] { return nanoseconds(0); });
  sampler.SetMaxTransfer(10000, 10000, 10000);
  sampler.Step("eth0", 0, 0, nanoseconds(0));
  EXPECT_EQ(1000, sampler.Step("eth0", 1000, 0, nanoseconds(Ms(1000))).RateIn);
  // The library kept the last counters (1000) and says they are stale.
  const TTrafficSample failed = sampler.Step("eth0", 1000, 0, nanoseconds(Ms(2000)), false);
  EXPECT_EQ(0, failed.RateIn);
  EXPECT_EQ(TActivity::Idle, failed.Activity);
  // 2000 more octets in the two seconds since the last good read.
  const TTrafficSample good = sampler.Step("eth0", 3000, 0, nanoseconds(Ms(3000)));
  EXPECT_EQ(1000, good.RateIn);
  EXPECT_EQ(TActivity::In, good.Activity);
}

TEST(TrafficSamplerFailedRead, AFailedFirstReadSetsNoBaseline) {
  TTrafficSampler sampler([] { return nanoseconds(0); });
  sampler.SetMaxTransfer(10000, 10000, 10000);
  EXPECT_EQ(0, sampler.Step("eth0", 0, 0, nanoseconds(0), false).RateIn);
  EXPECT_EQ(0, sampler.Step("eth0", 5000, 0, nanoseconds(Ms(1000))).RateIn);  // the baseline
  EXPECT_EQ(500, sampler.Step("eth0", 5500, 0, nanoseconds(Ms(2000))).RateIn);
}

TEST(TrafficSamplerFailedRead, TakeSampleAsksTheLibraryWhetherTheReadWasFresh) {
  IfmeterFake_Reset();
  const std::int32_t eth0 = IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);
  Ifmeter_Initialize();
  Ifmeter_SetIndex(eth0);
  nanoseconds now(0);
  TTrafficSampler sampler([&] { return now; });
  sampler.SetMaxTransfer(10000, 10000, 10000);
  sampler.TakeSample(eth0);
  now += nanoseconds(Ms(1000));
  IfmeterFake_SetCounters(eth0, 1000, 500);
  EXPECT_EQ(1000, sampler.TakeSample(eth0).RateIn);
  // Two ticks the library cannot read: it keeps 1000/500.
  IfmeterFake_SetCounters(eth0, 2000, 1000);
  IfmeterFake_FailUpdates(eth0, 2);
  for (int i = 0; i < 2; ++i) {
    now += nanoseconds(Ms(1000));
    const TTrafficSample s = sampler.TakeSample(eth0);
    EXPECT_EQ(0, s.RateIn);
    EXPECT_EQ(0, s.RateOut);
  }
  EXPECT_EQ(0, Ifmeter_IsFresh());
  now += nanoseconds(Ms(1000));
  IfmeterFake_SetCounters(eth0, 4000, 2000);
  const TTrafficSample s = sampler.TakeSample(eth0);
  EXPECT_EQ(1, Ifmeter_IsFresh());
  EXPECT_EQ(1000, s.RateIn);  // 3000 octets in the 3 s since the last good read
  EXPECT_EQ(500, s.RateOut);
  IfmeterFake_Reset();
}

}  // namespace
