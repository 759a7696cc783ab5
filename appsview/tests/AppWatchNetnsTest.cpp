// SPDX-License-Identifier: MIT
// Traffic per application from end to end, against the kernel: the
// measuring the meter makes drives the watch on its own timer, recording
// through the keeper into a real database, while probe processes move
// known volumes over a veth pair in a network namespace of the test's own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "appsview/AppWatch.h"
#include "apptraffic/tests/NetnsProbes.h"
#include "history/LocalCalendar.h"
#include "history/TrafficHistory.h"
#include "history/tests/HistoryTestSupport.h"
#include "historyview/HistoryKeeper.h"
#include "links/Links.h"

namespace {

using probes::TProbe;
using AppWatchNetns = probes::TProbesTest;

std::int64_t UtcNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Runs the event loop until `done` holds after one of the watch's samples,
// or `limitMs` passed (false).
bool SampleUntil(TAppWatch& watch, const std::function<bool()>& done, int limitMs = 20'000) {
  if (done()) return true;
  QEventLoop loop;
  bool met = false;
  const auto connection = QObject::connect(&watch, &TAppWatch::Sampled, &loop, [&] {
    if (done()) {
      met = true;
      loop.quit();
    }
  });
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(connection);
  return met;
}

bool Quiet(const std::vector<TAppUse>& rows) {
  for (const TAppUse& row : rows)
    if (row.Received != 0 || row.Sent != 0) return false;
  return true;
}

// The day's rows of traffic_by_app_day for one interface, by app.
std::map<std::string, TTrafficTotals> DayRows(const std::string& path, const std::string& interface,
                                              const std::string& day) {
  std::map<std::string, TTrafficTotals> rows;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db,
                               "SELECT app, received, sent FROM traffic_by_app_day "
                               "WHERE interface = ?1 AND day_local = ?2",
                               -1, &s, nullptr),
            SQLITE_OK);
  sqlite3_bind_text(s, 1, interface.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 2, day.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(s) == SQLITE_ROW) {
    const auto* app = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    rows[app != nullptr ? app : ""] = {sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2)};
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

TEST_F(AppWatchNetns, TheRecordedDayGivesEachTcpProcessItsBytesAndOtherTheRest) {
  constexpr std::uint32_t kAlphaUp = 3'000'000, kAlphaDown = 1'000'000;
  constexpr std::uint32_t kBetaUp = 500'000, kBetaDown = 4'000'000;
  constexpr std::uint32_t kDatagram = 1200, kDatagrams = 300;
  TProbe alpha(probes::Tcp("probe-alpha", kAlphaUp, kAlphaDown));
  TProbe beta(probes::Tcp("probe-beta", kBetaUp, kBetaDown));
  TProbe datagrams(probes::Udp("probe-udp", kDatagram, kDatagrams));
  TProbe* all[] = {&alpha, &beta, &datagrams};
  for (TProbe* probe : all) ASSERT_EQ(probe->Line(), "ready");

  // As the meter wires them: the keeper reads every link at each flush
  // (its first look, the baseline, at Open), and the watch records
  // through it once its check box is on.
  TScratchDir dir;
  const std::int64_t started = UtcNow();
  THistoryKeeper keeper(dir.File(THistoryStore::kFileName), 3'600'000);
  keeper.SetLinkSource(MakeKernelLinkSource());
  ASSERT_TRUE(keeper.Open());
  ASSERT_TRUE(keeper.WaitOpened());
  TAppWatch watch(MakeKernelAppTraffic(), nullptr, [] {
    return TWatchedInterfaces{probes::kCard, {probes::kCard}};
  });
  RecordThrough(watch, keeper);
  EXPECT_FALSE(watch.Running()) << "recording is off until asked";
  keeper.SetRecordingApps(true);
  ASSERT_TRUE(watch.Running());

  int samples = 0;
  QObject::connect(&watch, &TAppWatch::Sampled, [&] { ++samples; });
  // The probes start after a sample of the timer's: the measuring is
  // past its baselines.
  ASSERT_TRUE(SampleUntil(watch, [&] { return samples >= 1; }));
  for (TProbe* probe : all) ASSERT_TRUE(probe->Go());
  for (TProbe* probe : all) ASSERT_EQ(probe->Line(), "done");
  // Every byte is in once a sample after the probes finished saw the card
  // move nothing (their sockets stay open until the probes go).
  const int done = samples;
  ASSERT_TRUE(SampleUntil(watch, [&] { return samples > done && Quiet(watch.Last()); }));
  ASSERT_TRUE(keeper.FlushAndWait());
  const std::int64_t ended = UtcNow();
  const std::string day = LocalDateText(started);
  if (LocalDateText(ended) != day) GTEST_SKIP() << "the day ended during the test";

  const std::map<std::string, TTrafficTotals> rows = DayRows(keeper.DatabasePath(), "vcard", day);
  ASSERT_EQ(rows.size(), 3u) << "alpha, beta and Other; nothing else";
  const struct {
    const char* App;
    double Received, Sent;
  } expected[] = {{"probe-alpha", kAlphaDown, kAlphaUp + probes::kRequestBytes},
                  {"probe-beta", kBetaDown, kBetaUp + probes::kRequestBytes}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.App);
    ASSERT_EQ(rows.count(e.App), 1u);
    const TTrafficTotals& row = rows.at(e.App);
    EXPECT_NEAR(static_cast<double>(row.Received), e.Received, e.Received / 100);
    EXPECT_NEAR(static_cast<double>(row.Sent), e.Sent, e.Sent / 100);
    // What the window shows for today is what was recorded.
    const TAppWatch::TTotals live = watch.Today(e.App);
    EXPECT_EQ(static_cast<std::int64_t>(live.Received), row.Received);
    EXPECT_EQ(static_cast<std::int64_t>(live.Sent), row.Sent);
  }
  ASSERT_EQ(rows.count(""), 1u);
  EXPECT_GE(rows.at("").Sent, std::int64_t{kDatagram} * kDatagrams) << "the datagrams";

  TTrafficTotals sum;
  for (const auto& [app, bytes] : rows) sum += bytes;
  std::vector<TLink> links;
  ASSERT_TRUE(MakeKernelLinkSource()->Read(links));
  TInterfaceKey card{probes::kCard, {}};
  for (const TLink& link : links)
    if (link.Name == probes::kCard) card.Address = link.Address;
  THistoryStore store(keeper.DatabasePath(), THistoryStore::kReadOnly);
  const auto id = store.FindInterface(card);
  ASSERT_TRUE(id.has_value());
  const TLocalSpan span = LocalDayOf(started);
  EXPECT_EQ(sum, store.Totals(*id, span.Start, span.End));
  EXPECT_GT(sum.Both(), std::int64_t{kAlphaUp + kAlphaDown + kBetaUp + kBetaDown});
}

// The day's programs behind Other, of one kind.
std::vector<std::string> OtherSources(const std::string& path, const std::string& kind,
                                      const std::string& day) {
  THistoryStore store(path, THistoryStore::kReadOnly);
  return store.OtherSources(probes::kCard, kind, day, day);
}

// Five programs as a user runs them, each counting its own bytes in the
// recorded day: an upload; a download that closes the moment it ends
// (curl from a server paced as a distant one is); a long-lived connection
// that idles (0 bytes, not the SYN's 1), then bursts, then renames itself
// and bursts again (the second burst under its new name); 200 short
// connections, ten at a time, each held a few looks; a UDP sender, named
// under Other.
TEST_F(AppWatchNetns, EachOfFiveProgramsKeepsItsOwnBytes) {
  constexpr std::uint32_t kUp = 3'000'000, kFetch = 2'000'000;
  constexpr std::uint32_t kLongUp = 200'000, kLongDown = 1'500'000;
  constexpr std::uint32_t kShortUp = 1000, kShortDown = 5000, kShorts = 200;
  constexpr std::uint32_t kDatagram = 1200, kDatagrams = 4000;
  constexpr int kTickMs = 20;

  TScratchDir dir;
  const std::int64_t started = UtcNow();
  THistoryKeeper keeper(dir.File(THistoryStore::kFileName), 3'600'000);
  keeper.SetLinkSource(MakeKernelLinkSource());
  ASSERT_TRUE(keeper.Open());
  ASSERT_TRUE(keeper.WaitOpened());
  TAppWatch watch(MakeKernelAppTraffic(), nullptr, [] {
    return TWatchedInterfaces{probes::kCard, {probes::kCard}};
  });
  watch.SetTickMs(kTickMs);
  RecordThrough(watch, keeper);
  keeper.SetRecordingApps(true);
  ASSERT_TRUE(watch.Threaded());
  int samples = 0;
  QObject::connect(&watch, &TAppWatch::Sampled, [&] { ++samples; });
  ASSERT_TRUE(SampleUntil(watch, [&] { return samples >= 1; })) << "the baselines";

  // Connected after the baselines: their handshakes are new to the watch.
  TProbe upload(probes::Tcp("probe-up", kUp, 1));
  TProbe fetch(probes::Fetch("probe-fetch", kFetch));
  TProbe lasting(probes::Tcp("probe-long", kLongUp, kLongDown));
  TProbe shorts(probes::Short("probe-short", kShortUp, kShortDown, kShorts, 3 * kTickMs, 10));
  TProbe datagrams(probes::Udp("probe-udp", kDatagram, kDatagrams));
  TProbe* all[] = {&upload, &fetch, &lasting, &shorts, &datagrams};
  for (TProbe* probe : all) ASSERT_EQ(probe->Line(), "ready");

  // Connected and idle for two intervals: no row, not even a byte.
  const int idle = samples;
  ASSERT_TRUE(SampleUntil(watch, [&] { return samples >= idle + 2; }));
  EXPECT_EQ(watch.Today("probe-long").Received + watch.Today("probe-long").Sent, 0u);
  EXPECT_EQ(watch.Today("probe-up").Received + watch.Today("probe-up").Sent, 0u);

  for (TProbe* probe : all) ASSERT_TRUE(probe->Go());
  for (TProbe* probe : all) ASSERT_EQ(probe->Line(), "done");
  // Renamed once its burst is counted (a quiet interval), the long-lived
  // program bursts again under its new name.
  int done = samples;
  ASSERT_TRUE(SampleUntil(watch, [&] { return samples > done && Quiet(watch.Last()); }));
  ASSERT_EQ(lasting.Say("rename probe-renamed"), "renamed");
  done = samples;
  ASSERT_TRUE(SampleUntil(watch, [&] { return samples >= done + 2; }));
  ASSERT_EQ(lasting.Say("go"), "done");
  done = samples;
  ASSERT_TRUE(SampleUntil(watch, [&] { return samples > done && Quiet(watch.Last()); }));
  ASSERT_TRUE(keeper.FlushAndWait());
  const std::string day = LocalDateText(started);
  if (LocalDateText(UtcNow()) != day) GTEST_SKIP() << "the day ended during the test";

  const std::map<std::string, TTrafficTotals> rows = DayRows(keeper.DatabasePath(), "vcard", day);
  const double request = probes::kRequestBytes;
  const struct {
    const char* App;
    double Received, Sent, Tolerance;
  } expected[] = {
      {"probe-up", 1, kUp + request, 0.01},
      {"probe-fetch", kFetch, request, 0.01},
      {"probe-long", kLongDown, kLongUp + request, 0.01},
      {"probe-renamed", kLongDown, kLongUp + request, 0.01},
      {"probe-short", double{kShortDown} * kShorts, (kShortUp + request) * kShorts, 0.05},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.App);
    ASSERT_EQ(rows.count(e.App), 1u);
    const TTrafficTotals& row = rows.at(e.App);
    EXPECT_NEAR(static_cast<double>(row.Received), e.Received, e.Received * e.Tolerance + 1);
    EXPECT_NEAR(static_cast<double>(row.Sent), e.Sent, e.Sent * e.Tolerance + 1);
  }
  EXPECT_EQ(rows.size(), std::size(expected) + 1) << "the five, the renamed and Other";
  ASSERT_EQ(rows.count(""), 1u);
  EXPECT_GE(rows.at("").Sent, std::int64_t{kDatagram} * kDatagrams) << "the datagrams";
  const std::vector<std::string> udp = OtherSources(keeper.DatabasePath(), "udp", day);
  EXPECT_NE(std::find(udp.begin(), udp.end(), "probe-udp"), udp.end());
  EXPECT_EQ(udp.size(), 1u) << "no other program of ours held a UDP socket";
}

}  // namespace
