// SPDX-License-Identifier: MIT
// The history as the program feeds it: the real sampler reading the scripted
// statistics library, its deltas recorded and flushed into a real SQLite
// file. The totals must be exactly the bytes the sampler saw move.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "history/HistoryRecorder.h"
#include "history/TrafficHistory.h"
#include "history/tests/HistoryTestSupport.h"
#include "ifmeter/ifmeter.h"
#include "ifmeter/ifmeter_fake.h"
#include "measure/TrafficSampler.h"

namespace {

const std::uint8_t kMacA[6] = {0x02, 0, 0, 0, 0, 0x0a};
const std::uint8_t kMacB[6] = {0x02, 0, 0, 0, 0, 0x0b};

enum class TOp {
  Tick,     // select Name, its counters become In/Out, one sample
  Add,      // a new interface Name (address Mac) appears
  Remove,   // the interface Name goes away
  Restart,  // the meter ends (flushing) and starts again: new sampler
};

struct TStep {
  TOp Op;
  const char* Name;
  std::int64_t In = 0, Out = 0;
  const std::uint8_t* Mac = nullptr;
};

struct TExpected {
  const char* Name;
  const char* Address;
  std::int64_t Received, Sent;
};

struct TRecordingCase {
  const char* Case;
  std::vector<TStep> Steps;
  std::vector<TExpected> Want;  // every interface the database holds
};

std::ostream& operator<<(std::ostream& os, const TRecordingCase& c) {
  return os << c.Case;
}

TStep Tick(const char* name, std::int64_t in, std::int64_t out) {
  return {TOp::Tick, name, in, out};
}
TStep Add(const char* name, const std::uint8_t* mac = nullptr) {
  return {TOp::Add, name, 0, 0, mac};
}
TStep Remove(const char* name) {
  return {TOp::Remove, name};
}
TStep Restart() {
  return {TOp::Restart, ""};
}

// Expected totals: the sum of the deltas between consecutive samples of the
// same interface in one run, a counter that went down starting over.
const TRecordingCase kCases[] = {
    {"SteadyTraffic",
     {Add("eth0", kMacA), Tick("eth0", 5000, 700), Tick("eth0", 6500, 850),
      Tick("eth0", 8000, 1000), Tick("eth0", 9500, 1150), Tick("eth0", 11000, 1300)},
     {{"eth0", "02:00:00:00:00:0a", 6000, 600}}},
    {"CounterReset",
     // 5000 -> 8000 counts 3000; the reset to 100 only sets the baseline.
     {Add("eth0"), Tick("eth0", 5000, 50), Tick("eth0", 8000, 80), Tick("eth0", 100, 10),
      Tick("eth0", 400, 40)},
     {{"eth0", "", 3300, 60}}},
    {"InterfaceChange",
     // Watching wlan0 meanwhile: eth0's 6000 -> 6500 is not seen.
     {Add("eth0"), Add("wlan0", kMacB), Tick("eth0", 5000, 0), Tick("eth0", 6000, 10),
      Tick("wlan0", 200, 20), Tick("wlan0", 700, 70), Tick("eth0", 6500, 15),
      Tick("eth0", 7000, 20)},
     {{"eth0", "", 1500, 15}, {"wlan0", "02:00:00:00:00:0b", 500, 50}}},
    {"Reboot",
     // The counters start again at 0 in the next run.
     {Add("eth0", kMacA), Tick("eth0", 1000, 100), Tick("eth0", 4000, 400), Restart(),
      Tick("eth0", 0, 0), Tick("eth0", 250, 25), Tick("eth0", 900, 90)},
     {{"eth0", "02:00:00:00:00:0a", 3900, 390}}},
    {"TwoDevicesOneName",
     // One USB adapter unplugged, another plugged in under the same name.
     {Add("eth1", kMacA), Tick("eth1", 100, 1), Tick("eth1", 600, 6), Remove("eth1"),
      Add("eth1", kMacB), Tick("eth1", 40, 4), Tick("eth1", 140, 14), Tick("eth1", 340, 34)},
     {{"eth1", "02:00:00:00:00:0a", 500, 5}, {"eth1", "02:00:00:00:00:0b", 300, 30}}},
    {"Rename",
     // The same device renamed: the bytes across the rename are not seen.
     {Add("eth0", kMacA), Tick("eth0", 100, 10), Tick("eth0", 300, 30), Remove("eth0"),
      Add("enp3s0", kMacA), Tick("enp3s0", 320, 32), Tick("enp3s0", 520, 52)},
     {{"eth0", "02:00:00:00:00:0a", 200, 20}, {"enp3s0", "02:00:00:00:00:0a", 200, 20}}},
};

class HistoryRecording : public testing::TestWithParam<TRecordingCase> {
 protected:
  void SetUp() override {
    IfmeterFake_Reset();
    Ifmeter_Initialize();
  }
  void TearDown() override { Ifmeter_Finalize(); }

  // The library's list index of an interface named name, or -1.
  static std::int32_t IndexOf(const std::string& name) {
    for (std::int32_t i = 0; i < Ifmeter_Num(); ++i) {
      Ifmeter_SetIndex(i);
      if (name == Ifmeter_GetName()) return i;
    }
    return -1;
  }
};

TEST_P(HistoryRecording, TotalsAreTheBytesTheSamplerSaw) {
  TScratchDir dir;
  const std::string path = dir.File(THistoryStore::kFileName);
  std::int64_t now = Utc(2024, 5, 1, 12, 0);
  std::chrono::nanoseconds mono{0};
  auto store = std::make_unique<THistoryStore>(path, now);
  auto sampler = std::make_unique<TTrafficSampler>([&mono] { return mono; });
  THistoryRecorder recorder;
  std::map<std::string, std::int32_t> ids;
  int ticks = 0;

  for (const TStep& step : GetParam().Steps) {
    switch (step.Op) {
      case TOp::Add:
        ids[step.Name] = IfmeterFake_AddInterface(step.Name, step.Mac, 100000000, 1500);
        Ifmeter_Finalize();
        Ifmeter_Initialize();
        break;
      case TOp::Remove:
        IfmeterFake_RemoveInterface(ids.at(step.Name));
        Ifmeter_Finalize();
        Ifmeter_Initialize();
        break;
      case TOp::Restart:
        store->Flush(recorder, now);
        recorder.ClearPending();
        store.reset();  // the meter ends before the next one takes the file
        store = std::make_unique<THistoryStore>(path, now);
        sampler = std::make_unique<TTrafficSampler>([&mono] { return mono; });
        break;
      case TOp::Tick: {
        ASSERT_GE(IndexOf(step.Name), 0) << step.Name;
        IfmeterFake_SetCounters(ids.at(step.Name), step.In, step.Out);
        Ifmeter_SetIndex(IndexOf(step.Name));
        mono += std::chrono::seconds(1);
        now += 7 * 60;  // ticks far apart, so buckets change on the way
        sampler->TakeSample(IndexOf(step.Name));
        const TTrafficDelta& d = sampler->LastDelta();
        recorder.Record(Ifmeter_GetName(), Ifmeter_GetAddress(), d.In, d.Out, now);
        // Flushes now and then, as the program's timer does.
        if (++ticks % 3 == 0) {
          store->Flush(recorder, now);
          recorder.ClearPending();
        }
        break;
      }
    }
  }
  store->Flush(recorder, now);
  recorder.ClearPending();
  store.reset();

  THistoryStore reopened(path, now);
  const auto stored = reopened.Interfaces();
  ASSERT_EQ(stored.size(), GetParam().Want.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const TExpected& want = GetParam().Want[i];
    EXPECT_EQ(stored[i].Name, want.Name);
    EXPECT_EQ(stored[i].Address, want.Address);
    const TTrafficTotals got = reopened.Totals(stored[i].Id, 0, now + 3600);
    EXPECT_EQ(got.Received, want.Received) << want.Name << " " << want.Address;
    EXPECT_EQ(got.Sent, want.Sent) << want.Name << " " << want.Address;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryRecording, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Case); });

// A counter moving by more than 2^32 between samples is counted whole.
TEST(HistoryRecorder, KeepsSixtyFourBitDeltasAndMergesBuckets) {
  THistoryRecorder recorder;
  const std::int64_t t = Utc(2024, 5, 1, 10, 0);
  recorder.Record("eth0", nullptr, 5'000'000'000, 1, t);
  recorder.Record("eth0", nullptr, 7, 0, t + 899);   // same quarter hour
  recorder.Record("eth0", nullptr, 0, 0, t + 900);   // nothing moved: no bucket
  recorder.Record("eth0", nullptr, -5, 3, t + 901);  // never negative
  ASSERT_EQ(recorder.Pending().size(), 2u);
  EXPECT_EQ(recorder.Pending()[0].Bytes, (TTrafficTotals{5'000'000'007, 1}));
  EXPECT_EQ(recorder.Pending()[1].Bytes, (TTrafficTotals{0, 3}));
  const TInterfaceKey eth0{"eth0", {}};
  EXPECT_EQ(recorder.PendingTotals(eth0, t, t + 900), (TTrafficTotals{5'000'000'007, 1}));
  EXPECT_EQ(recorder.PendingTotals(eth0, t + 900, t + 1800), (TTrafficTotals{0, 3}));
}

}  // namespace
