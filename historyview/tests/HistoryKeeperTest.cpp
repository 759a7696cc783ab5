// SPDX-License-Identifier: MIT
#include "historyview/HistoryKeeper.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "history/tests/HistoryTestSupport.h"

namespace {

class HistoryKeeper : public testing::Test {
 protected:
  TScratchDir Dir;
  TZoneScope Zone{"Europe/Berlin"};
  // Read by the worker too.
  std::atomic<std::int64_t> Now = Utc(2024, 5, 31, 20, 0);  // 22:00 in Berlin
  std::string Path = Dir.File(THistoryStore::kFileName);
  THistoryKeeper Keeper{Path, 60'000, [this] { return Now.load(); }};

  // What the file holds, read beside the keeper's writer.
  TTrafficTotals Stored(const TInterfaceKey& key) {
    THistoryStore store(Path, THistoryStore::kReadOnly);
    const auto id = store.FindInterface(key);
    return id ? store.Totals(*id, 0, Now + 86400) : TTrafficTotals{};
  }
  TTrafficTotals Stored(const char* name) { return Stored(TInterfaceKey{name, {}}); }
};

TEST_F(HistoryKeeper, TodayIsStoredPlusPendingAndStartsAgainAtMidnight) {
  ASSERT_TRUE(Keeper.Open());
  ASSERT_TRUE(Keeper.WaitOpened());
  EXPECT_TRUE(Keeper.FlushTimer()->isActive());
  EXPECT_EQ(Keeper.FlushTimer()->interval(), 60'000);
  Keeper.Record("eth0", nullptr, 1'230'000'000, 456'000'000);
  EXPECT_EQ(Keeper.Today(), (TTrafficTotals{1'230'000'000, 456'000'000}));
  ASSERT_TRUE(Keeper.FlushAndWait());
  Keeper.Record("eth0", nullptr, 5, 0);
  EXPECT_EQ(Keeper.Today(), (TTrafficTotals{1'230'000'005, 456'000'000}));
  EXPECT_EQ(Keeper.TodayText(), QStringLiteral("今日 ↓ 1.23 GB ↑ 456 MB"));

  // Midnight in Berlin (22:00 UTC): the new day starts from nothing.
  Now = Utc(2024, 5, 31, 22, 0);
  Keeper.Record("eth0", nullptr, 7, 1);
  EXPECT_EQ(Keeper.Today(), (TTrafficTotals{7, 1}));
  ASSERT_TRUE(Keeper.FlushAndWait());
  EXPECT_EQ(Keeper.Today(), (TTrafficTotals{7, 1}));
  EXPECT_EQ(Stored("eth0"), (TTrafficTotals{1'230'000'012, 456'000'001}));
}

// Another program holds the database: told once, however many flushes
// fail, and everything recorded meanwhile goes in once it is free.
TEST_F(HistoryKeeper, AFailingFlushIsToldOnceAndLosesNothing) {
  ASSERT_TRUE(Keeper.Open());
  ASSERT_TRUE(Keeper.WaitOpened());
  QSignalSpy messages(&Keeper, &THistoryKeeper::Message);
  Keeper.Record("eth0", nullptr, 100, 1);
  {
    TOtherConnection other(Path);
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    ASSERT_TRUE(Keeper.FlushAndWait());
    Keeper.Record("eth0", nullptr, 20, 2);
    EXPECT_EQ(Keeper.Today(), (TTrafficTotals{120, 3}));
    ASSERT_TRUE(Keeper.FlushAndWait());
    other.Exec("ROLLBACK");
  }
  ASSERT_EQ(messages.count(), 1);
  EXPECT_TRUE(messages[0][0].toString().contains(QString::fromStdString(Path)));
  EXPECT_TRUE(messages[0][1].toBool());
  ASSERT_TRUE(Keeper.FlushAndWait());
  ASSERT_TRUE(Keeper.FlushAndWait());  // nothing pending: nothing added twice
  EXPECT_EQ(Stored("eth0"), (TTrafficTotals{120, 3}));
}

// At an ending nothing may wait for the user: a failure goes to stderr.
TEST_F(HistoryKeeper, AQuietFlushAtTheEndTellsStderrOnly) {
  ASSERT_TRUE(Keeper.Open());
  ASSERT_TRUE(Keeper.WaitOpened());
  QSignalSpy messages(&Keeper, &THistoryKeeper::Message);
  Keeper.Record("eth0", nullptr, 100, 1);
  TOtherConnection other(Path);
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
  testing::internal::CaptureStderr();
  Keeper.FlushAtEnd(true);
  const std::string told = testing::internal::GetCapturedStderr();
  other.Exec("ROLLBACK");
  EXPECT_EQ(messages.count(), 0);
  EXPECT_NE(told.find("traffic history not saved"), std::string::npos) << told;
  EXPECT_NE(told.find(Path), std::string::npos) << told;
  Keeper.FlushAtEnd(true);
  EXPECT_EQ(Stored("eth0"), (TTrafficTotals{100, 1}));
}

TEST_F(HistoryKeeper, NoDatabaseNoHistoryAndOneMessage) {
  std::ofstream(Dir.File("blocked")) << "a file where the folder should be";
  THistoryKeeper keeper(Dir.File("blocked/") + THistoryStore::kFileName, 60'000,
                        [this] { return Now.load(); });
  QSignalSpy messages(&keeper, &THistoryKeeper::Message);
  // Opened on the worker: told a moment later, and no history from then on.
  EXPECT_TRUE(keeper.Open());
  EXPECT_TRUE(keeper.WaitOpened());
  ASSERT_EQ(messages.count(), 1);
  EXPECT_TRUE(
      messages[0][0].toString().contains(QStringLiteral("blocked/Zindrel-history.sqlite3")));
  keeper.Record("eth0", nullptr, 100, 1);
  keeper.Flush();
  EXPECT_TRUE(keeper.FlushAndWait());
  EXPECT_FALSE(keeper.Active());
  EXPECT_EQ(keeper.TodayText(), QString());
  EXPECT_FALSE(keeper.FlushTimer()->isActive());
}

// 80 % and 100 % are each told once per period; the next period starts over.
TEST_F(HistoryKeeper, TheAllowanceIsAnnouncedOncePerLevelAndPeriod) {
  ASSERT_TRUE(Keeper.Open());
  ASSERT_TRUE(Keeper.WaitOpened());
  QSignalSpy notes(&Keeper, &THistoryKeeper::Notify);
  Now = Utc(2024, 5, 10, 12);
  Keeper.Record("eth0", nullptr, 1, 0);
  ASSERT_TRUE(Keeper.FlushAndWait());
  const auto id = THistoryStore(Path, THistoryStore::kReadOnly).FindInterface({"eth0", {}});
  ASSERT_TRUE(id);
  Keeper.SetAllowance(*id, TAllowance{10'000, 1, 0, 0});

  const auto step = [&](std::int64_t received, std::int64_t sent) {
    Now += 60;
    Keeper.Record("eth0", nullptr, received, sent);
    ASSERT_TRUE(Keeper.FlushAndWait());
  };
  step(6000, 1000);  // 70 %
  EXPECT_EQ(notes.count(), 0);
  step(500, 500);  // 80 %
  ASSERT_EQ(notes.count(), 1);
  EXPECT_TRUE(notes[0][1].toString().contains(QStringLiteral("80 %")))
      << notes[0][1].toString().toStdString();
  step(1000, 0);  // 90 %
  EXPECT_EQ(notes.count(), 1);
  step(1000, 0);  // 100 %
  ASSERT_EQ(notes.count(), 2);
  step(5000, 0);
  EXPECT_EQ(notes.count(), 2);

  Now = Utc(2024, 6, 3, 12);  // a new period
  step(8500, 0);
  ASSERT_EQ(notes.count(), 3);
  EXPECT_TRUE(notes[2][1].toString().contains(QStringLiteral("80 %")));
}

// A list of its own: 50, 80, 90 and 100 % each told once in the period,
// also across a restart of the meter (a new keeper on the same file); in
// the next period, several crossed at once tell the highest only.
TEST_F(HistoryKeeper, EachThresholdOfTheListIsToldOncePerPeriod) {
  const std::string path = Dir.File("list-history.sqlite3");
  const auto clock = [this] { return Now.load(); };
  auto keeper = std::make_unique<THistoryKeeper>(path, 60'000, clock);
  ASSERT_TRUE(keeper->Open());
  ASSERT_TRUE(keeper->WaitOpened());
  std::vector<QString> told;
  const auto listen = [&] {
    QObject::connect(keeper.get(), &THistoryKeeper::Notify,
                     [&](const QString&, const QString& text) { told.push_back(text); });
  };
  listen();
  Now = Utc(2024, 5, 10, 12);
  keeper->Record("eth0", nullptr, 1, 0);
  ASSERT_TRUE(keeper->FlushAndWait());
  const auto id = THistoryStore(path, THistoryStore::kReadOnly).FindInterface({"eth0", {}});
  ASSERT_TRUE(id);
  keeper->SetAllowance(*id, TAllowance{10'000, 1, 0, 0, {50, 80, 90, 100}});
  const auto step = [&](std::int64_t received) {
    Now += 60;
    keeper->Record("eth0", nullptr, received, 0);
    ASSERT_TRUE(keeper->FlushAndWait());
  };
  const auto toldOf = [&](int percent) {
    return percent == 100 ? QStringLiteral("に達しました")
                          : QStringLiteral("の %1 % に").arg(percent);
  };

  step(3999);  // 40 %
  EXPECT_TRUE(told.empty());
  step(1000);  // 50 %
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].contains(toldOf(50))) << told[0].toStdString();
  step(3000);  // 80 %
  ASSERT_EQ(told.size(), 2u);
  EXPECT_TRUE(told[1].contains(toldOf(80))) << told[1].toStdString();

  keeper.reset();  // the meter ends and starts again
  keeper = std::make_unique<THistoryKeeper>(path, 60'000, clock);
  ASSERT_TRUE(keeper->Open());
  ASSERT_TRUE(keeper->WaitOpened());
  listen();
  step(0);  // still 80 %
  EXPECT_EQ(told.size(), 2u) << "a threshold told again after a restart";
  step(1000);  // 90 %
  ASSERT_EQ(told.size(), 3u);
  EXPECT_TRUE(told[2].contains(toldOf(90))) << told[2].toStdString();
  step(1000);  // 100 %
  ASSERT_EQ(told.size(), 4u);
  EXPECT_TRUE(told[3].contains(toldOf(100))) << told[3].toStdString();
  step(5000);
  EXPECT_EQ(told.size(), 4u);

  Now = Utc(2024, 6, 3, 12);  // a new period: 50, 80 and 90 % at once
  step(9500);
  ASSERT_EQ(told.size(), 5u);
  EXPECT_TRUE(told[4].contains(toldOf(90))) << told[4].toStdString();
}

TEST(HistoryKeeperFlushPeriod, FromTheEnvironment) {
  const auto with = [](const char* value) {
    if (value != nullptr)
      setenv("ZINDREL_HISTORY_FLUSH_MS", value, 1);
    else
      unsetenv("ZINDREL_HISTORY_FLUSH_MS");
    const int ms = THistoryKeeper::FlushIntervalFromEnvironment();
    unsetenv("ZINDREL_HISTORY_FLUSH_MS");
    return ms;
  };
  EXPECT_EQ(with(nullptr), 60'000);
  EXPECT_EQ(with("2000"), 2000);
  EXPECT_EQ(with("0"), 60'000);
  EXPECT_EQ(with("soon"), 60'000);
}

// A scripted dump of every link: each Read hands the next list, or fails
// where the script holds none.
class TScriptedLinks : public ILinkSource {
 public:
  explicit TScriptedLinks(std::vector<std::optional<std::vector<TLink>>> script, int* reads)
      : FScript(std::move(script)), FReads(reads) {}
  bool Read(std::vector<TLink>& links) override {
    ++*FReads;
    if (FNext >= FScript.size() || !FScript[FNext]) return ++FNext, false;
    links = *FScript[FNext++];
    return true;
  }

 private:
  std::vector<std::optional<std::vector<TLink>>> FScript;
  std::size_t FNext = 0;
  int* FReads;
};

// Links whose every Read after the first (the baseline at Open) stops until
// the test lets it go: a flush stuck in the file system.
class TStalledLinks : public ILinkSource {
 public:
  bool Read(std::vector<TLink>& links) override {
    std::unique_lock lock(FLock);
    if (FReads++ > 0) {
      FStalled = true;
      FChanged.notify_all();
      FChanged.wait(lock, [this] { return FGoOn; });
      FStalled = false;
    }
    links.clear();
    return true;
  }
  void WaitUntilStalled() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FStalled; });
  }
  void GoOn() {
    std::lock_guard lock(FLock);
    FGoOn = true;
    FChanged.notify_all();
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  int FReads = 0;
  bool FStalled = false, FGoOn = false;
};

// A flush that cannot go on holds up neither the ticks nor the caller, and
// loses nothing: it writes once it can, with what was recorded meanwhile
// going in with the next.
TEST_F(HistoryKeeper, AStuckFlushHoldsUpNoTick) {
  auto links = std::make_unique<TStalledLinks>();
  TStalledLinks& stalled = *links;
  Keeper.SetLinkSource(std::move(links));
  ASSERT_TRUE(Keeper.Open());
  ASSERT_TRUE(Keeper.WaitOpened());
  Keeper.Record("eth0", nullptr, 100, 10);
  Keeper.Flush();
  stalled.WaitUntilStalled();
  for (int i = 0; i < 1000; ++i) Keeper.Record("eth0", nullptr, 1, 1);
  EXPECT_EQ(Keeper.Today(), (TTrafficTotals{1100, 1010}));
  EXPECT_FALSE(Keeper.FlushAndWait(0)) << "the flush is stuck";
  stalled.GoOn();
  ASSERT_TRUE(Keeper.FlushAndWait());
  EXPECT_EQ(Stored("eth0"), (TTrafficTotals{1100, 1010}));
  EXPECT_EQ(Keeper.Today(), (TTrafficTotals{1100, 1010}));
}

// An ending waits for its flush only so long: past it, one line on stderr,
// and the keeper lets go of the worker without waiting again.
TEST_F(HistoryKeeper, AnEndingGivesUpOnAStuckFlush) {
  auto links = std::make_unique<TStalledLinks>();
  TStalledLinks& stalled = *links;
  Keeper.SetLinkSource(std::move(links));
  Keeper.SetEndWait(100);
  ASSERT_TRUE(Keeper.Open());
  ASSERT_TRUE(Keeper.WaitOpened());
  Keeper.Record("eth0", nullptr, 100, 10);
  testing::internal::CaptureStderr();
  Keeper.FlushAtEnd(true);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("traffic history not saved: " + Path + " did not answer"), std::string::npos)
      << told;
  testing::internal::CaptureStderr();
  Keeper.FlushAtEnd(true);  // a second ending does not wait again
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The file system comes back: that flush goes in after all.
  stalled.GoOn();
  Keeper.SetEndWait(THistoryKeeper::kEndWaitMs);
  ASSERT_TRUE(Keeper.FlushAndWait());
  EXPECT_EQ(Stored("eth0"), (TTrafficTotals{100, 10}));
}

TLink Link(std::int32_t index, const char* name, const char* kind, std::uint64_t received,
           std::uint64_t sent) {
  TLink l;
  l.Index = index;
  l.Name = name;
  l.Kind = kind;
  l.Address = {2, 0, 0, 0, 0, static_cast<std::uint8_t>(index)};
  l.Received = received;
  l.Sent = sent;
  return l;
}

// Each flush reads every link once and adds each interface's bytes to its
// own rows; the watched one's ticks are not added again; a failed read adds
// nothing and the next one makes up for it; the physical ones are
// remembered. The tick itself never reads the links.
TEST_F(HistoryKeeper, EveryFlushRecordsEveryInterfaceOnce) {
  int reads = 0;
  const auto dump = [](std::uint64_t card, std::uint64_t cardSent, std::uint64_t veth) {
    return std::vector<TLink>{Link(2, "eth0", "", card, cardSent),
                              Link(3, "veth0", "veth", veth, 0)};
  };
  TScratchDir sysfs;
  std::filesystem::create_directories(sysfs.File("eth0/device"));
  std::filesystem::create_directories(sysfs.File("veth0"));
  Keeper.SetLinkSource(
      std::make_unique<TScriptedLinks>(
          std::vector<std::optional<std::vector<TLink>>>{dump(1000, 100, 50), dump(1500, 150, 80),
                                                         std::nullopt, dump(1700, 150, 100)},
          &reads),
      TSysfsNet(sysfs.Path()));
  ASSERT_TRUE(Keeper.Open());
  ASSERT_TRUE(Keeper.WaitOpened());
  EXPECT_EQ(reads, 1) << "the first look at the links is taken at the start";
  const std::uint8_t card[6] = {2, 0, 0, 0, 0, 2};
  for (int i = 0; i < 3; ++i) Keeper.Record("eth0", card, 100, 10);
  EXPECT_EQ(reads, 1) << "a tick read the links";

  ASSERT_TRUE(Keeper.FlushAndWait());
  const TInterfaceKey eth0{"eth0", {2, 0, 0, 0, 0, 2}}, veth0{"veth0", {2, 0, 0, 0, 0, 3}};
  EXPECT_EQ(Stored(eth0), (TTrafficTotals{500, 50}));
  EXPECT_EQ(Stored(veth0), (TTrafficTotals{30, 0}));
  ASSERT_TRUE(Keeper.FlushAndWait());  // the read fails: nothing
  EXPECT_EQ(Stored(eth0), (TTrafficTotals{500, 50}));
  ASSERT_TRUE(Keeper.FlushAndWait());
  EXPECT_EQ(reads, 4);
  EXPECT_EQ(Stored(eth0), (TTrafficTotals{700, 50}));
  EXPECT_EQ(Stored(veth0), (TTrafficTotals{50, 0}));
  EXPECT_EQ(Keeper.Today(), (TTrafficTotals{700, 50}));
  EXPECT_EQ(THistoryStore(Path, THistoryStore::kReadOnly).PhysicalInterfaces(),
            std::vector<TInterfaceKey>{eth0});
}

// The meter's ticks come with the counters they read. A flush's dump that
// came between a tick's reading and the next counted the bytes up to its
// own counters; the next tick's bytes from before them are not counted
// again, so the rows hold the kernel's figure (it was 200 more: the
// credit held against later dumps was never taken back while the ticks
// kept up).
TEST_F(HistoryKeeper, ATickCountsOnlyPastWhatADumpCounted) {
  int reads = 0;
  Keeper.SetLinkSource(std::make_unique<TScriptedLinks>(
      std::vector<std::optional<std::vector<TLink>>>{
          std::vector<TLink>{Link(2, "eth0", "", 1000, 10)},
          std::vector<TLink>{Link(2, "eth0", "", 1500, 20)},
          std::vector<TLink>{Link(2, "eth0", "", 1700, 25)}},
      &reads));
  ASSERT_TRUE(Keeper.Open());
  ASSERT_TRUE(Keeper.WaitOpened());
  const std::uint8_t card[6] = {2, 0, 0, 0, 0, 2};
  Keeper.Record("eth0", card, 300, 5, 1300, 15);
  ASSERT_TRUE(Keeper.FlushAndWait());  // the dump at 1500
  Keeper.Record("eth0", card, 400, 10, 1700, 25);
  ASSERT_TRUE(Keeper.FlushAndWait());  // the dump at 1700
  EXPECT_EQ(Stored(TInterfaceKey{"eth0", {2, 0, 0, 0, 0, 2}}), (TTrafficTotals{700, 15}));
}

}  // namespace
