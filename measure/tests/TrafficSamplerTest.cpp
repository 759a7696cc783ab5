// SPDX-License-Identifier: MIT
#include "measure/TrafficSampler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "ifmeter/ifmeter.h"
#include "ifmeter/ifmeter_fake.h"
#include "measure/tests/AllocationCounter.h"

namespace {

using std::chrono::nanoseconds;

// Tests the traffic arithmetic on two levels. A table of single steps feeds counters and times
// straight into Step: each row sets the full scales, gives a baseline unless it is a first step,
// checks the result, then takes one more step to check that the row's own reading became the
// baseline. The fixture at the end instead runs TakeSample against the fake ifmeter library, with
// a clock that moves one second per Tick. The fake's state is global, so it is reset before and
// after each of those tests.
constexpr std::int64_t Ms(std::int64_t ms) {
  return ms * 1'000'000;
}

// Most rows use this full scale, so that each usage reads as its rate.
constexpr TMaxTransfer kScale10000{10000, 10000, 10000};

// One row of the table: the baseline reading, the reading to measure, the time between them, the
// full scales and the result. With HasBaseline false, the Prev fields never reach the sampler.
struct TStepCase {
  const char* Name;
  bool HasBaseline;  // false: the step is the first one
  const char* PrevIf;
  std::int64_t PrevIn, PrevOut;
  const char* If;
  std::int64_t In, Out;
  std::int64_t ElapsedNs;
  // Full scales in the order total, in, out. A usage is the rate in ten-thousandths of its scale:
  // 500 bytes per second on 1000 reads 5000. Zero or less asks for the automatic scale.
  TMaxTransfer Max;
  TTrafficSample Want;
};

// GoogleTest prints the parameter of a failing case through this operator; without it, the struct
// would be dumped as raw bytes.
std::ostream& operator<<(std::ostream& os, const TStepCase& c) {
  return os << c.Name;
}

// InOut when both counters rose, In or Out when just one did, Idle when neither rose or the step
// had no usable baseline. A counter that went down makes the whole step Idle, even if the other
// one rose.
constexpr TActivity kInOut = TActivity::InOut, kIn = TActivity::In, kOut = TActivity::Out,
                    kIdle = TActivity::Idle;
constexpr TTrafficSample kNothing{0, 0, 0, 0, 0, 0, kIdle};

// Want: {UsageTotal, RateTotal, UsageIn, RateIn, UsageOut, RateOut, Activity}
const TStepCase kStepCases[] = {
    // Worked examples: rate = (delta x 1000) div T.
    {"Rate1500At1000ms",
     true,
     "eth0",
     0,
     0,
     "eth0",
     1500,
     0,
     Ms(1000),
     kScale10000,
     {1500, 1500, 1500, 1500, 0, 0, kIn}},
    {"Rate3333At300ms",
     true,
     "eth0",
     0,
     0,
     "eth0",
     1000,
     0,
     Ms(300),
     kScale10000,
     {3333, 3333, 3333, 3333, 0, 0, kIn}},
    // Activity follows the deltas: a trickle too small for a rate still shows.
    {"TrickleShowsAsActivity",
     true,
     "eth0",
     100,
     100,
     "eth0",
     105,
     100,
     Ms(10000),
     kScale10000,
     {0, 0, 0, 0, 0, 0, kIn}},
    {"TotalFromSummedDelta",
     true,
     "eth0",
     10,
     20,
     "eth0",
     11,
     21,
     Ms(1500),
     kScale10000,
     {1, 1, 0, 0, 0, 0, kInOut}},
    {"OutOnly",
     true,
     "eth0",
     10,
     20,
     "eth0",
     10,
     520,
     Ms(1000),
     kScale10000,
     {500, 500, 0, 0, 500, 500, kOut}},
    {"UsageHalfScale",
     true,
     "eth0",
     0,
     0,
     "eth0",
     500,
     0,
     Ms(1000),
     {10000, 1000, 10000},
     {500, 500, 5000, 500, 0, 0, kIn}},
    // 0.5 rounds to even 0, 1.5 to even 2.
    {"UsageTieRoundsDownToEven",
     true,
     "eth0",
     0,
     0,
     "eth0",
     1,
     0,
     Ms(1000),
     {10000, 20000, 10000},
     {1, 1, 0, 1, 0, 0, kIn}},
    {"UsageTieRoundsUpToEven",
     true,
     "eth0",
     0,
     0,
     "eth0",
     3,
     0,
     Ms(1000),
     {10000, 20000, 10000},
     {3, 3, 2, 3, 0, 0, kIn}},
    {"NoTraffic", true, "eth0", 7000, 9000, "eth0", 7000, 9000, Ms(1000), kScale10000, kNothing},

    // 64-bit counters: passing 2^32 and 2^31 is an ordinary step of 5.
    {"CountersPass2To32And2To31",
     true,
     "eth0",
     4294967295,
     2147483647,
     "eth0",
     4294967300,
     2147483652,
     Ms(1000),
     kScale10000,
     {10, 10, 5, 5, 5, 5, kInOut}},

    // Nothing to measure against: no traffic, and these counters are the baseline.
    {"FirstSample", false, "", 0, 0, "eth0", 123456789, 987654321, Ms(1000), kScale10000, kNothing},
    {"InterfaceChanged", true, "eth0", 1000, 1000, "wlan0", 5000, 6000, Ms(1000), kScale10000,
     kNothing},
    {"InterfaceChangedToNone", true, "eth0", 1000, 1000, "", 0, 0, Ms(1000), kScale10000, kNothing},
    {"InCounterWentDown", true, "eth0", 5000, 5000, "eth0", 100, 6000, Ms(1000), kScale10000,
     kNothing},
    {"OutCounterWentDown", true, "eth0", 5000, 5000, "eth0", 6000, 0, Ms(1000), kScale10000,
     kNothing},
    {"NullNameReadsAsEmpty",
     true,
     "",
     0,
     0,
     nullptr,
     1500,
     0,
     Ms(1000),
     kScale10000,
     {1500, 1500, 1500, 1500, 0, 0, kIn}},

    // No full scale: the automatic one, here over the default window of one
    // sample: 4000 B/s on 5000, 1500 on 2000, 2500 on 5000.
    {"ZeroFullScale",
     true,
     "eth0",
     0,
     0,
     "eth0",
     1500,
     2500,
     Ms(1000),
     {0, 0, 0},
     {8000, 4000, 7500, 1500, 5000, 2500, kInOut}},
    {"NegativeFullScale",
     true,
     "eth0",
     0,
     0,
     "eth0",
     1500,
     2500,
     Ms(1000),
     {-1, -125, INT32_MIN},
     {8000, 4000, 7500, 1500, 5000, 2500, kInOut}},
    {"ZeroElapsed", true, "eth0", 0, 0, "eth0", 1500, 0, 0, kScale10000, {0, 0, 0, 0, 0, 0, kIn}},

    // The rate divides by the time that really passed.
    {"LateTick",
     true,
     "eth0",
     0,
     0,
     "eth0",
     3000,
     1000,
     Ms(2000),
     kScale10000,
     {2000, 2000, 1500, 1500, 500, 500, kInOut}},
    {"SubMillisecondElapsed",
     true,
     "eth0",
     0,
     0,
     "eth0",
     3,
     0,
     1'500'000,
     kScale10000,
     {2000, 2000, 2000, 2000, 0, 0, kIn}},

    // 100 Gbit/s each way: 12.5e9 bytes per second, no wrap, also over 10 s.
    {"HundredGbit",
     true,
     "eth0",
     0,
     0,
     "eth0",
     12'500'000'000,
     12'500'000'000,
     Ms(1000),
     kScale10000,
     {25'000'000'000, 25'000'000'000, 12'500'000'000, 12'500'000'000, 12'500'000'000,
      12'500'000'000, kInOut}},
    {"HundredGbitOver10s",
     true,
     "eth0",
     1000,
     0,
     "eth0",
     125'000'001'000,
     0,
     Ms(10000),
     kScale10000,
     {12'500'000'000, 12'500'000'000, 12'500'000'000, 12'500'000'000, 0, 0, kIn}},
    // 12.5e9 / 2147483647 x 10000 = 58207.66
    {"HundredGbitOnLargestScale",
     true,
     "eth0",
     0,
     0,
     "eth0",
     12'500'000'000,
     0,
     Ms(1000),
     {INT32_MAX, INT32_MAX, INT32_MAX},
     {58208, 12'500'000'000, 58208, 12'500'000'000, 0, 0, kIn}},
    // An absurd jump saturates: rates stay x8-safe, usages stay positive.
    {"AbsurdJumpSaturates",
     true,
     "eth0",
     0,
     0,
     "eth0",
     INT64_MAX / 2,
     INT64_MAX / 2,
     Ms(1),
     {1, 1, 1},
     {INT64_MAX, kMaxTrafficRate, INT64_MAX, kMaxTrafficRate, INT64_MAX, kMaxTrafficRate, kInOut}},
};

class TrafficSamplerStep : public testing::TestWithParam<TStepCase> {};

// Checks field by field with EXPECT, not ASSERT, so one failing case reports each field that
// differs, such as a right rate with a wrong usage.
void ExpectSample(const TTrafficSample& want, const TTrafficSample& got) {
  EXPECT_EQ(want.UsageTotal, got.UsageTotal);
  EXPECT_EQ(want.RateTotal, got.RateTotal);
  EXPECT_EQ(want.UsageIn, got.UsageIn);
  EXPECT_EQ(want.RateIn, got.RateIn);
  EXPECT_EQ(want.UsageOut, got.UsageOut);
  EXPECT_EQ(want.RateOut, got.RateOut);
  EXPECT_EQ(want.Activity, got.Activity);
}

TEST_P(TrafficSamplerStep, Sample) {
  const TStepCase& c = GetParam();
  // The clock stays at 0 because Step is given its time; the elapsed time is t1 - t0 alone.
  TTrafficSampler sampler([] { return nanoseconds(0); });
  sampler.SetMaxTransfer(c.Max.Total, c.Max.In, c.Max.Out);
  // Starts away from 0 so that a mix-up of elapsed and absolute time shows: 1500 bytes at 6000 ms
  // would read 250 bytes per second instead of 1500.
  const nanoseconds t0(Ms(5000));
  if (c.HasBaseline) sampler.Step(c.PrevIf, c.PrevIn, c.PrevOut, t0);
  const nanoseconds t1 = t0 + nanoseconds(c.ElapsedNs);
  ExpectSample(c.Want, sampler.Step(c.If, c.In, c.Out, t1));

  // Whatever this step showed, its counters and time are the next baseline.
  sampler.SetMaxTransfer(10000, 10000, 10000);
  // One second later with 1000 bytes more in and 2000 more out: 3000 in total, whatever the row
  // was. After InCounterWentDown, for one, the in counter must be measured from 100, not from the
  // old 5000.
  ExpectSample({3000, 3000, 1000, 1000, 2000, 2000, kInOut},
               sampler.Step(c.If, c.In + 1000, c.Out + 2000, t1 + nanoseconds(Ms(1000))));
}

INSTANTIATE_TEST_SUITE_P(Cases, TrafficSamplerStep, testing::ValuesIn(kStepCases),
                         [](const testing::TestParamInfo<TStepCase>& info) {
                           // GoogleTest makes this part of the test's name, so each row's Name has
                           // to be unique and hold just letters, digits and underscores.
                           return std::string(info.param.Name);
                         });

TEST(TrafficSampler, RestartShowsNoTrafficThenMeasuresFromThere) {
  TTrafficSampler sampler([] { return nanoseconds(0); });
  sampler.SetMaxTransfer(10000, 10000, 10000);
  sampler.Step("eth0", 0, 0, nanoseconds(0));
  // Drops the baseline at 0; otherwise the next step would show 5000 bytes per second each way.
  sampler.Restart();
  ExpectSample(kNothing, sampler.Step("eth0", 5000, 5000, nanoseconds(Ms(1000))));
  ExpectSample({1500, 1500, 1000, 1000, 500, 500, kInOut},
               sampler.Step("eth0", 6000, 5500, nanoseconds(Ms(2000))));
}

TEST(TrafficSampler, StepAllocatesNothing) {
  TTrafficSampler sampler([] { return nanoseconds(0); });
  sampler.SetMaxTransfer(10000, 10000, 10000);
  // Counted after construction and SetMaxTransfer, so that what those allocate does not matter;
  // just the three steps lie between the two counts.
  const std::int64_t before = AllocationCount();
  // At 58 characters the name is past the inline buffer of the common std::string implementations,
  // so a fresh string copy would show up as an allocation.
  sampler.Step("a-rather-long-interface-name-for-the-kernel-but-not-for-us", 0, 0, nanoseconds(0));
  sampler.Step("a-rather-long-interface-name-for-the-kernel-but-not-for-us", 10, 10,
               nanoseconds(Ms(1000)));
  sampler.Step("eth0", 20, 20, nanoseconds(Ms(2000)));
  EXPECT_EQ(before, AllocationCount());
}

// TakeSample against the scripted library, with a clock the test moves.
class TakeSampleWithFake : public testing::Test {
 protected:
  void SetUp() override {
    IfmeterFake_Reset();
    FSampler.SetMaxTransfer(10000, 10000, 10000);
  }
  void TearDown() override { IfmeterFake_Reset(); }

  // Moves the clock before sampling, so two ticks in a row lie exactly 1000 ms apart and a rate
  // equals the byte difference between them.
  TTrafficSample Tick(std::int32_t index = 0) {
    FNow += nanoseconds(Ms(1000));
    return FSampler.TakeSample(index);
  }

  nanoseconds FNow{0};
  TTrafficSampler FSampler{[this] { return FNow; }};
};

TEST_F(TakeSampleWithFake, ReadsTheSelectedInterfacesCountersIn64Bits) {
  const std::int32_t eth0 = IfmeterFake_AddInterface("eth0", nullptr, 1'000'000'000, 1500);
  // Above 2^32, 4'294'967'296, so a 32-bit read could not return this value.
  IfmeterFake_SetCounters(eth0, 5'000'000'000, 100);
  Ifmeter_Initialize();
  Ifmeter_SetIndex(eth0);
  // Forgets the SetIndex call just made by the test, which would otherwise make the count below 3.
  IfmeterFake_ClearCalls();

  ExpectSample(kNothing, Tick());
  IfmeterFake_SetCounters(eth0, 5'000'001'500, 600);
  ExpectSample({2000, 2000, 1500, 1500, 500, 500, kInOut}, Tick());

  // Each step selects its interface, updates, then reads; it never takes
  // the 32-bit counters.
  EXPECT_EQ(2, IfmeterFake_CallCount("Ifmeter_Update"));
  EXPECT_EQ(2, IfmeterFake_CallCount("Ifmeter_GetInOctets64"));
  EXPECT_EQ(2, IfmeterFake_CallCount("Ifmeter_GetOutOctets64"));
  EXPECT_EQ(0, IfmeterFake_CallCount("Ifmeter_GetInOctets"));
  EXPECT_EQ(0, IfmeterFake_CallCount("Ifmeter_GetOutOctets"));
  EXPECT_EQ(2, IfmeterFake_CallCount("Ifmeter_SetIndex"));
}

TEST_F(TakeSampleWithFake, InterfaceChangedBehindItsBackShowsNoTraffic) {
  const std::int32_t eth0 = IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);
  const std::int32_t wlan0 = IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  IfmeterFake_SetCounters(eth0, 1000, 1000);
  IfmeterFake_SetCounters(wlan0, 9'000'000, 9'000'000);
  Ifmeter_Initialize();
  Tick(eth0);

  // Another interface: wlan0's higher counters are not traffic, only the
  // next baseline.
  ExpectSample(kNothing, Tick(wlan0));
  IfmeterFake_SetCounters(wlan0, 9'001'000, 9'000'000);
  ExpectSample({1000, 1000, 1000, 1000, 0, 0, kIn}, Tick(wlan0));

  // A fresh list under the same index 0 names another interface now.
  Tick(eth0);
  // With eth0 gone, the refreshed list below has wlan0 at index 0, which was eth0's.
  IfmeterFake_RemoveInterface(eth0);
  Ifmeter_Finalize();
  Ifmeter_Initialize();
  IfmeterFake_SetCounters(wlan0, 9'002'000, 9'000'000);
  // The counters rose, so just the name tells the sampler that this is not eth0: measured against
  // eth0's 1000, the in counter would show 9'001'000 bytes per second.
  ExpectSample(kNothing, Tick(0));
}

TEST_F(TakeSampleWithFake, SameInterfaceAfterRefreshKeepsMeasuring) {
  const std::int32_t eth0 = IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);
  IfmeterFake_SetCounters(eth0, 1000, 1000);
  Ifmeter_Initialize();
  Ifmeter_SetIndex(eth0);
  Tick();

  // Rebuilding the list must not cost the baseline as long as the name stays the same: 1500 - 1000
  // gives the 500 below.
  Ifmeter_Finalize();
  Ifmeter_Initialize();
  Ifmeter_SetIndex(eth0);
  IfmeterFake_SetCounters(eth0, 1500, 1000);
  ExpectSample({500, 500, 500, 500, 0, 0, kIn}, Tick());

  // The interface was re-created: its counters start again from 0.
  IfmeterFake_SetCounters(eth0, 10, 10);
  // 10 is below the 1500 held as baseline, so the step shows nothing, and 10 becomes the baseline
  // from which the next one measures 200.
  ExpectSample(kNothing, Tick());
  IfmeterFake_SetCounters(eth0, 210, 10);
  ExpectSample({200, 200, 200, 200, 0, 0, kIn}, Tick());
}

}  // namespace
