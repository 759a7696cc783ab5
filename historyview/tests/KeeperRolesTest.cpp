// SPDX-License-Identifier: MIT
// Who keeps the history: a recorder writes and announces nothing, a meter
// beside it reads and announces, and whoever holds the lock writes.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <memory>
#include <string>

#include "history/ByteUnits.h"
#include "history/tests/HistoryTestSupport.h"
#include "historyview/HistoryKeeper.h"

namespace {

class KeeperRoles : public testing::Test {
 protected:
  TScratchDir Dir;
  TZoneScope Zone{"Europe/Berlin"};
  std::atomic<std::int64_t> Now = Utc(2024, 5, 10, 12);
  std::string Path = Dir.File(THistoryStore::kFileName);

  std::unique_ptr<THistoryKeeper> Make(THistoryKeeper::TRole role) {
    auto keeper = std::make_unique<THistoryKeeper>(Path, 3'600'000, [this] { return Now.load(); });
    keeper->SetRole(role);
    EXPECT_TRUE(keeper->Open());
    EXPECT_TRUE(keeper->WaitOpened());
    return keeper;
  }
  TTrafficTotals Stored(const char* name) {
    THistoryStore store(Path, THistoryStore::kReadOnly);
    const auto id = store.FindInterface({name, {}});
    return id ? store.Totals(*id, 0, Now + 86400) : TTrafficTotals{};
  }
  // eth0 stored, with an allowance of 10,000 bytes at 50, 80 and 100 %.
  void WithAllowance(THistoryKeeper& writer) {
    writer.Record("eth0", nullptr, 1, 0);
    ASSERT_TRUE(writer.FlushAndWait());
    const auto id = THistoryStore(Path, THistoryStore::kReadOnly).FindInterface({"eth0", {}});
    ASSERT_TRUE(id);
    writer.SetAllowance(*id, TAllowance{10'000, 1, 0, 0, {50, 80, 100}});
    ASSERT_TRUE(writer.FlushAndWait());
  }
  std::optional<TAllowance> StoredAllowance() {
    THistoryStore store(Path, THistoryStore::kReadOnly);
    return store.Allowance(*store.FindInterface({"eth0", {}}));
  }
};

// The recorder passes 50 and 80 % alone and tells nobody; the meter's first
// flush announces the highest of them once, and its next run nothing.
TEST_F(KeeperRoles, WhatTheRecorderCrossedAloneIsAnnouncedOnceByTheNextMeter) {
  {
    auto recorder = Make(THistoryKeeper::TRole::Recorder);
    QSignalSpy notes(recorder.get(), &THistoryKeeper::Notify);
    WithAllowance(*recorder);
    recorder->Record("eth0", nullptr, 8'000, 500);  // 85 %
    ASSERT_TRUE(recorder->FlushAndWait());
    EXPECT_EQ(notes.count(), 0);
    EXPECT_EQ(StoredAllowance()->NotifiedPercent, 0) << "left for the meter to tell";
  }
  for (int run = 0; run < 2; ++run) {
    auto meter = Make(THistoryKeeper::TRole::Meter);
    QSignalSpy notes(meter.get(), &THistoryKeeper::Notify);
    ASSERT_TRUE(meter->FlushAndWait());
    ASSERT_EQ(notes.count(), run == 0 ? 1 : 0) << "run " << run;
    if (run == 0) {
      EXPECT_TRUE(notes[0][1].toString().contains(QStringLiteral("80 %")))
          << notes[0][1].toString().toStdString();
    }
  }
  EXPECT_EQ(StoredAllowance()->NotifiedPercent, 80);
}

// A meter that starts beside a recorder reads (today's figure from the
// file), announces what the recorder's flushes reach, once each, and writes
// from the moment the recorder lets go, with nothing counted twice.
TEST_F(KeeperRoles, AMeterBesideARecorderReadsAnnouncesAndTakesOver) {
  auto recorder = Make(THistoryKeeper::TRole::Recorder);
  WithAllowance(*recorder);
  auto meter = std::make_unique<THistoryKeeper>(Path, 3'600'000, [this] { return Now.load(); });
  QSignalSpy busy(meter.get(), &THistoryKeeper::Busy);
  QSignalSpy notes(meter.get(), &THistoryKeeper::Notify);
  QSignalSpy took(meter.get(), &THistoryKeeper::StartedWriting);
  ASSERT_TRUE(meter->Open());
  ASSERT_TRUE(meter->WaitOpened());
  ASSERT_EQ(busy.count(), 1);
  EXPECT_TRUE(busy[0][0].toString().contains(QString::fromStdString(Path)));
  EXPECT_TRUE(meter->Active());
  EXPECT_FALSE(meter->Writing());

  // The meter's own ticks are the recorder's to count.
  meter->Record("eth0", nullptr, 4'000, 0);
  recorder->Record("eth0", nullptr, 5'500, 0);  // 55 %
  ASSERT_TRUE(recorder->FlushAndWait());
  ASSERT_TRUE(meter->FlushAndWait());
  ASSERT_EQ(notes.count(), 1);
  EXPECT_TRUE(notes[0][1].toString().contains(QStringLiteral("50 %")));
  EXPECT_EQ(meter->Today(), (TTrafficTotals{5'501, 0}));
  ASSERT_TRUE(meter->FlushAndWait());
  EXPECT_EQ(notes.count(), 1) << "told once";

  recorder->Record("eth0", nullptr, 5'000, 0);  // 105 %
  ASSERT_TRUE(recorder->FlushAndWait());
  ASSERT_TRUE(meter->FlushAndWait());
  ASSERT_EQ(notes.count(), 2);
  EXPECT_TRUE(notes[1][1].toString().contains(QString::fromStdString(FormatBytes(10'000))))
      << notes[1][1].toString().toStdString();

  recorder.reset();
  ASSERT_TRUE(took.wait(5'000));
  EXPECT_TRUE(meter->Writing());
  // The tick that spans the new baseline is left to the next dump.
  meter->Record("eth0", nullptr, 70, 0);
  meter->Record("eth0", nullptr, 30, 7);
  ASSERT_TRUE(meter->FlushAndWait());
  EXPECT_EQ(Stored("eth0"), (TTrafficTotals{10'531, 7}));
  EXPECT_EQ(notes.count(), 2);
}

// A recorder without --wait beside a writer: told, no history, and the
// writer's file untouched; with --wait it takes over when the writer ends.
TEST_F(KeeperRoles, ARecorderBesideAWriterEndsOrWaits) {
  auto meter = Make(THistoryKeeper::TRole::Meter);
  meter->Record("eth0", nullptr, 10, 1);
  ASSERT_TRUE(meter->FlushAndWait());

  auto recorder = std::make_unique<THistoryKeeper>(Path, 3'600'000, [this] { return Now.load(); });
  recorder->SetRole(THistoryKeeper::TRole::Recorder);
  QSignalSpy busy(recorder.get(), &THistoryKeeper::Busy);
  ASSERT_TRUE(recorder->Open());
  ASSERT_TRUE(recorder->WaitOpened());
  ASSERT_EQ(busy.count(), 1);
  EXPECT_FALSE(recorder->Active());
  recorder->Record("eth0", nullptr, 500, 0);
  recorder->FlushAtEnd(true);
  recorder.reset();

  auto waiting = std::make_unique<THistoryKeeper>(Path, 3'600'000, [this] { return Now.load(); });
  waiting->SetRole(THistoryKeeper::TRole::WaitingRecorder);
  QSignalSpy took(waiting.get(), &THistoryKeeper::StartedWriting);
  ASSERT_TRUE(waiting->Open());
  ASSERT_TRUE(waiting->WaitOpened());
  EXPECT_TRUE(waiting->Active());
  EXPECT_FALSE(waiting->Writing());
  meter->Record("eth0", nullptr, 20, 2);
  meter->FlushAtEnd(true);
  meter.reset();
  ASSERT_TRUE(took.wait(5'000));
  waiting->Record("eth0", nullptr, 99, 0);  // spans the baseline
  waiting->Record("eth0", nullptr, 3, 3);
  waiting->FlushAtEnd(true);
  EXPECT_EQ(Stored("eth0"), (TTrafficTotals{33, 6}));
}

}  // namespace
