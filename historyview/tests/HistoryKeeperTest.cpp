#include "historyview/HistoryKeeper.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>
#include <fstream>
#include <string>

#include "history/tests/HistoryTestSupport.h"

namespace {

class HistoryKeeper : public testing::Test {
 protected:
  TScratchDir Dir;
  TZoneScope Zone{"Europe/Berlin"};
  std::int64_t Now = Utc(2024, 5, 31, 20, 0);  // 22:00 in Berlin
  std::string Path = Dir.File(THistoryStore::kFileName);
  THistoryKeeper Keeper{Path, 60'000, [this] { return Now; }};

  // What the file holds, read through the keeper's own store: the file has
  // one writer at a time.
  TTrafficTotals Stored(const char* name) {
    THistoryStore& store = *Keeper.Store();
    const auto id = store.FindInterface({name, {}});
    return id ? store.Totals(*id, 0, Now + 86400) : TTrafficTotals{};
  }
};

TEST_F(HistoryKeeper, TodayIsStoredPlusPendingAndStartsAgainAtMidnight) {
  ASSERT_TRUE(Keeper.Open());
  EXPECT_TRUE(Keeper.FlushTimer()->isActive());
  EXPECT_EQ(Keeper.FlushTimer()->interval(), 60'000);
  Keeper.Record("eth0", nullptr, 1'230'000'000, 456'000'000);
  EXPECT_EQ(Keeper.Today(), (TTrafficTotals{1'230'000'000, 456'000'000}));
  Keeper.Flush();
  Keeper.Record("eth0", nullptr, 5, 0);
  EXPECT_EQ(Keeper.Today(), (TTrafficTotals{1'230'000'005, 456'000'000}));
  EXPECT_EQ(Keeper.TodayText(), QStringLiteral("今日 ↓ 1.23 GB ↑ 456 MB"));

  // Midnight in Berlin (22:00 UTC): the new day starts from nothing.
  Now = Utc(2024, 5, 31, 22, 0);
  Keeper.Record("eth0", nullptr, 7, 1);
  EXPECT_EQ(Keeper.Today(), (TTrafficTotals{7, 1}));
  Keeper.Flush();
  EXPECT_EQ(Keeper.Today(), (TTrafficTotals{7, 1}));
  EXPECT_EQ(Stored("eth0"), (TTrafficTotals{1'230'000'012, 456'000'001}));
}

// Another program holds the database: told once, however many flushes
// fail, and everything recorded meanwhile goes in once it is free.
TEST_F(HistoryKeeper, AFailingFlushIsToldOnceAndLosesNothing) {
  ASSERT_TRUE(Keeper.Open());
  QSignalSpy messages(&Keeper, &THistoryKeeper::Message);
  Keeper.Record("eth0", nullptr, 100, 1);
  {
    TOtherConnection other(Path);
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    Keeper.Flush();
    Keeper.Record("eth0", nullptr, 20, 2);
    Keeper.Flush();
    other.Exec("ROLLBACK");
  }
  ASSERT_EQ(messages.count(), 1);
  EXPECT_TRUE(messages[0][0].toString().contains(QString::fromStdString(Path)));
  EXPECT_TRUE(messages[0][1].toBool());
  Keeper.Flush();
  Keeper.Flush();  // nothing pending: nothing added twice
  EXPECT_EQ(Stored("eth0"), (TTrafficTotals{120, 3}));
}

// At an ending nothing may wait for the user: a failure goes to stderr.
TEST_F(HistoryKeeper, AQuietFlushAtTheEndTellsStderrOnly) {
  ASSERT_TRUE(Keeper.Open());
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
                        [this] { return Now; });
  QSignalSpy messages(&keeper, &THistoryKeeper::Message);
  EXPECT_FALSE(keeper.Open());
  ASSERT_EQ(messages.count(), 1);
  EXPECT_TRUE(
      messages[0][0].toString().contains(QStringLiteral("blocked/Zindrel-history.sqlite3")));
  keeper.Record("eth0", nullptr, 100, 1);
  keeper.Flush();
  EXPECT_FALSE(keeper.Active());
  EXPECT_EQ(keeper.TodayText(), QString());
  EXPECT_FALSE(keeper.FlushTimer()->isActive());
}

// 80 % and 100 % are each told once per period; the next period starts over.
TEST_F(HistoryKeeper, TheAllowanceIsAnnouncedOncePerLevelAndPeriod) {
  ASSERT_TRUE(Keeper.Open());
  QSignalSpy notes(&Keeper, &THistoryKeeper::Notify);
  Now = Utc(2024, 5, 10, 12);
  Keeper.Record("eth0", nullptr, 1, 0);
  Keeper.Flush();
  const auto id = Keeper.Store()->FindInterface({"eth0", {}});
  ASSERT_TRUE(id);
  Keeper.Store()->SetAllowance(*id, TAllowance{10'000, 1, 0, 0});

  const auto step = [&](std::int64_t received, std::int64_t sent) {
    Now += 60;
    Keeper.Record("eth0", nullptr, received, sent);
    Keeper.Flush();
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

}  // namespace
