// SPDX-License-Identifier: MIT
// The router source against Debian's snmpd in a namespace standing for the
// router, its WAN a veth that carries traffic of known size: the source,
// the feed (--interface :router) and the history read what the router's
// kernel counted on that veth. A router that stops answering and comes
// back, a wrong community, and 32-bit counters that wrap (a scripted
// answer of snmpd's own pass mechanism).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "history/TrafficHistory.h"
#include "historyview/HistoryKeeper.h"
#include "historyview/HistorySink.h"
#include "links/Links.h"
#include "measure/TrafficReader.h"
#include "router/RouterSource.h"
#include "router/SnmpClient.h"
#include "router/tests/RouterLab.h"

namespace {

constexpr const char* kCommunity = "zindrel-lab-secret";

// Why a reading has no data, as the user would read it (untranslated).
std::string Why(const TSourceReading& r) {
  return r.Problem ? r.Problem->what() : std::string();
}

TRouterSettings Snmp(const std::string& community = kCommunity) {
  TRouterSettings settings;
  settings.Protocol = TRouterSettings::TProtocol::Snmp;
  settings.Community = community;  // Address empty: the default gateway
  return settings;
}

// Waits (reading as the tick would, every 50 ms) until the source's
// reading is what done wants; false after 20 s.
bool ReadUntil(ICounterSource& source, const std::function<bool(const TSourceReading&)>& done,
               TSourceReading* last = nullptr) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    const TSourceReading r = source.Read();
    if (last != nullptr) *last = r;
    if (done(r)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class SnmpNetns : public testing::Test {
 protected:
  void SetUp() override {
    const std::string why = TNetnsSandbox::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    if (!std::filesystem::exists("/usr/sbin/snmpd")) GTEST_SKIP() << "snmpd is not installed";
    FLab = std::make_unique<TRouterLab>();
    ASSERT_EQ(FLab->Error(), "");
  }
  std::unique_ptr<TRouterLab> FLab;
};

TEST_F(SnmpNetns, SourceCountsTheWanBytesToTheByteAndAcrossASilence) {
  ASSERT_TRUE(FLab->StartSnmpd(kCommunity)) << FLab->Error();
  TRouterSource source(MakeRouterClient(Snmp()), 1000);
  TSourceReading first;
  ASSERT_TRUE(ReadUntil(
      source, [](const TSourceReading& r) { return r.Fresh; }, &first))
      << Why(first);
  EXPECT_EQ(first.Name, kRouterName);
  // The WAN is the router's default route; the community is never shown.
  EXPECT_NE(source.Describe().find("rwan (default route)"), std::string::npos) << source.Describe();
  EXPECT_EQ(source.Describe().find(kCommunity), std::string::npos);
  const TRouterLab::TCounters before = FLab->Wan();

  const auto caughtUp = [&](const TRouterLab::TCounters& kernel) {
    return [&, kernel](const TSourceReading& r) {
      return r.Fresh && r.In - first.In == kernel.Received - before.Received &&
             r.Out - first.Out == kernel.Sent - before.Sent;
    };
  };
  ASSERT_TRUE(FLab->SendIn(300, 1000));
  ASSERT_TRUE(FLab->SendOut(200, 700));
  TRouterLab::TCounters kernel = FLab->Wan();
  EXPECT_EQ(kernel.Received - before.Received, 300'000);
  EXPECT_EQ(kernel.Sent - before.Sent, 140'000);
  TSourceReading last;
  EXPECT_TRUE(ReadUntil(source, caughtUp(kernel), &last))
      << last.In - first.In << " " << last.Out - first.Out;

  // Silent: no data, with why; the bytes moved meanwhile are counted when
  // it answers again, none invented.
  FLab->Pause(true);
  EXPECT_TRUE(ReadUntil(
      source, [](const TSourceReading& r) { return !r.Fresh && r.State == TSourceState::NoData; },
      &last));
  EXPECT_NE(Why(last).find("10.77.0.1 のポート 161 から 1 秒以内に SNMP の応答がありません"),
            std::string::npos)
      << Why(last);
  EXPECT_EQ(Why(last).find(kCommunity), std::string::npos);
  ASSERT_TRUE(FLab->SendIn(100, 1200));
  FLab->Pause(false);
  kernel = FLab->Wan();
  EXPECT_TRUE(ReadUntil(source, caughtUp(kernel), &last))
      << last.In - first.In << " of " << kernel.Received - before.Received;
  EXPECT_TRUE(last.Same);
}

// The router answers, but its WAN link is down: counters still read, the
// state says so.
TEST_F(SnmpNetns, AWanLinkThatIsDownReadsAsDown) {
  ASSERT_TRUE(FLab->StartSnmpd(kCommunity)) << FLab->Error();
  TRouterSource source(MakeRouterClient(Snmp()), 1000);
  TSourceReading r;
  ASSERT_TRUE(ReadUntil(
      source, [](const TSourceReading& x) { return x.Fresh && x.State == TSourceState::Up; }, &r))
      << Why(r);
  ASSERT_TRUE(FLab->SetWanUp(false));
  EXPECT_TRUE(ReadUntil(
      source, [](const TSourceReading& x) { return x.Fresh && x.State == TSourceState::Down; }));
  ASSERT_TRUE(FLab->SetWanUp(true));
  EXPECT_TRUE(ReadUntil(
      source, [](const TSourceReading& x) { return x.Fresh && x.State == TSourceState::Up; }));
}

TEST_F(SnmpNetns, AWrongCommunityShowsNoTrafficAndSaysWhy) {
  ASSERT_TRUE(FLab->StartSnmpd(kCommunity)) << FLab->Error();
  TTrafficReader reader({});
  reader.SetSource(std::make_unique<TRouterSource>(MakeRouterClient(Snmp("not-it")), 1000));
  // Two whole poll periods without an answer.
  TTrafficSample s{};
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(FLab->SendIn(50, 1000));
    s = reader.Take(false, nullptr);
    EXPECT_EQ(s.RateIn, 0);
    EXPECT_EQ(s.RateOut, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(reader.Reading().State, TSourceState::NoData);
  EXPECT_NE(Why(reader.Reading()).find("コミュニティは正しいですか"), std::string::npos)
      << Why(reader.Reading());
  EXPECT_EQ(Why(reader.Reading()).find("not-it"), std::string::npos);
}

// snmpd's pass hands ifInOctets and ifOutOctets of ifIndex 99 to a script
// that answers from files the test writes: an agent with only the 32-bit
// counters, which wrap.
TEST_F(SnmpNetns, ThirtyTwoBitCountersAreCountedAcrossTheirWrap) {
  const std::string dir = FLab->Scratch();
  const std::string script = dir + "/counter.sh";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\n[ \"$1\" = -g ] || exit 0\ncase \"$2\" in\n"
           "  .1.3.6.1.2.1.2.2.1.10.99) f="
        << dir
        << "/in ;;\n"
           "  .1.3.6.1.2.1.2.2.1.16.99) f="
        << dir
        << "/out ;;\n  *) exit 0 ;;\nesac\n"
           "echo \"$2\"; echo counter; cat \"$f\"\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const auto set = [&](const char* name, const char* value) {
    std::ofstream(dir + "/" + name) << value << "\n";
  };
  set("in", "4294967000");
  set("out", "1000");
  ASSERT_TRUE(FLab->StartSnmpd(kCommunity, "pass .1.3.6.1.2.1.2.2.1.10.99 /bin/sh " + script +
                                               "\npass .1.3.6.1.2.1.2.2.1.16.99 /bin/sh " + script +
                                               "\n"))
      << FLab->Error();
  TRouterSettings settings = Snmp();
  settings.WanInterface = "99";
  TRouterSource source(MakeRouterClient(settings), 1000);
  TSourceReading first, last;
  ASSERT_TRUE(ReadUntil(
      source, [](const TSourceReading& r) { return r.Fresh; }, &first))
      << Why(first);
  // 296 bytes to the wrap and 4000 past it.
  set("in", "4000");
  set("out", "2500");
  EXPECT_TRUE(ReadUntil(
      source,
      [&](const TSourceReading& r) {
        return r.Fresh && r.In - first.In == 4296 && r.Out - first.Out == 1500;
      },
      &last))
      << last.In - first.In << " " << last.Out - first.Out;
  EXPECT_TRUE(last.Same);
  // Far below where it was, and more than a second's line could carry: the
  // router restarted, a new measurement.
  set("out", "10");
  EXPECT_TRUE(ReadUntil(source, [](const TSourceReading& r) { return r.Fresh && !r.Same; }));
}

// The history's own row for the router, to the byte over whole polls, and
// never one of the physical interfaces.
TEST_F(SnmpNetns, HistoryRecordsTheRouterAsAnInterfaceOfItsOwn) {
  ASSERT_TRUE(FLab->StartSnmpd(kCommunity)) << FLab->Error();
  const std::string db = FLab->Scratch() + "/Zindrel-history.sqlite3";
  THistoryKeeper keeper(db, 600'000);
  keeper.SetLinkSource(MakeKernelLinkSource());
  ASSERT_TRUE(keeper.Open());
  ASSERT_TRUE(keeper.WaitOpened());
  THistorySink sink(&keeper);
  TTrafficReader reader({});
  reader.SetSource(std::make_unique<TRouterSource>(MakeRouterClient(Snmp()), 1000));
  const auto untilFresh = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!reader.Reading().Fresh && std::chrono::steady_clock::now() < untilFresh) {
    reader.Take(false, &sink);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(reader.Reading().Fresh) << Why(reader.Reading());
  const std::int64_t firstIn = reader.Reading().In, firstOut = reader.Reading().Out;
  const TRouterLab::TCounters before = FLab->Wan();
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(FLab->SendIn(100, 900 + round));
    ASSERT_TRUE(FLab->SendOut(50, 600));
    for (int i = 0; i < 10; ++i) {
      reader.Take(false, &sink);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  const TRouterLab::TCounters after = FLab->Wan();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until &&
         (reader.Reading().In - firstIn != after.Received - before.Received ||
          reader.Reading().Out - firstOut != after.Sent - before.Sent)) {
    reader.Take(false, &sink);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(keeper.FlushAndWait());

  THistoryStore store(db, THistoryStore::kReadOnly);
  bool found = false;
  for (const TStoredInterface& i : store.Interfaces()) {
    if (i.Name != kRouterName) continue;
    found = true;
    EXPECT_FALSE(i.Physical);
    const TTrafficTotals stored = store.Totals(i.Id, 0, INT64_MAX / 2);
    EXPECT_EQ(stored.Received, after.Received - before.Received);
    EXPECT_EQ(stored.Sent, after.Sent - before.Sent);
    // The router's hardware address as this host's neighbour table has it.
    EXPECT_NE(i.Address, "");
  }
  EXPECT_TRUE(found);
}

}  // namespace
