// SPDX-License-Identifier: MIT
// Traffic per application through the keeper and the history window: off
// until the check box turns it on, the choice kept in the database, and a
// day's or a month's applications adding up to the interface's total.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QTreeWidget>
#include <atomic>

#include "history/tests/HistoryTestSupport.h"
#include "historyview/AppHistoryPanel.h"
#include "historyview/HistoryKeeper.h"
#include "historyview/HistoryWindow.h"

namespace {

TAppUse App(const std::string& id, const std::string& name, std::uint64_t received,
            std::uint64_t sent) {
  TAppUse app;
  app.Id = id;
  app.Name = name;
  app.Received = received;
  app.Sent = sent;
  return app;
}

class AppHistoryWindow : public testing::Test {
 protected:
  TScratchDir Dir;
  TZoneScope Zone{"UTC"};
  std::atomic<std::int64_t> FNow = Utc(2024, 5, 1, 9);
  std::string Path = Dir.File(THistoryStore::kFileName);

  // The meter's second: the interface's bytes and the applications' share.
  static void Second(THistoryKeeper& keeper, std::int64_t received, std::int64_t sent,
                     const std::vector<TAppUse>& apps) {
    keeper.Record("eth0", nullptr, received, sent);
    keeper.RecordApps("eth0", apps);
  }
  std::vector<std::string> Rows(const TAppHistoryPanel& panel, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < panel.ListView_Apps->topLevelItemCount(); ++i)
      texts.push_back(panel.ListView_Apps->topLevelItem(i)->text(column).toStdString());
    return texts;
  }
};

TEST_F(AppHistoryWindow, RecordsWhenAskedAndTheDaySumsToTheInterfacesTotal) {
  {
    THistoryKeeper keeper(Path, 60'000, [this] { return FNow.load(); });
    ASSERT_TRUE(keeper.Open());
    ASSERT_TRUE(keeper.WaitOpened());
    EXPECT_FALSE(keeper.RecordingApps());
    THistoryWindow window(&keeper);
    TAppHistoryPanel& panel = *window.Panel_Apps;
    // Not recording yet: the interface's bytes alone.
    Second(keeper, 5000, 500, {App("curl", "curl", 5000, 500)});
    window.Refresh();
    ASSERT_TRUE(keeper.FlushAndWait());
    EXPECT_FALSE(panel.CheckBox_RecordApps->isChecked());

    QSignalSpy changed(&keeper, &THistoryKeeper::AppRecordingChanged);
    panel.CheckBox_RecordApps->setChecked(true);
    EXPECT_TRUE(keeper.RecordingApps());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toBool());

    Second(keeper, 10'000, 1000,
           {App("org.mozilla.firefox", "Firefox", 6000, 500), App("curl", "curl", 1000, 100),
            App("", "", 3000, 400)});
    FNow = Utc(2024, 5, 2, 9);
    Second(keeper, 2000, 0, {App("curl", "curl", 2000, 0), App("", "", 0, 0)});
    window.Refresh();
    ASSERT_TRUE(keeper.FlushAndWait());

    // Today: curl alone; Other is what no application took.
    window.ComboBox_Interface->setCurrentIndex(window.ComboBox_Interface->findText("eth0"));
    ASSERT_EQ(panel.ComboBox_Period->currentIndex(), 0);
    EXPECT_EQ(panel.ComboBox_Period->currentText(), QStringLiteral("今日 (2024-05-02)"));
    EXPECT_EQ(Rows(panel, TAppHistoryPanel::kName), (std::vector<std::string>{"curl", "その他"}));
    EXPECT_EQ(Rows(panel, TAppHistoryPanel::kBoth), (std::vector<std::string>{"2.00 kB", "0 B"}));

    // The month: ranked by use, and Other holds what went by while nobody
    // recorded, so that the rows add up to the interface's total.
    panel.ComboBox_Period->setCurrentIndex(1);
    EXPECT_EQ(panel.ComboBox_Period->currentText(), QStringLiteral("今月 (2024-05)"));
    EXPECT_EQ(Rows(panel, TAppHistoryPanel::kName),
              (std::vector<std::string>{"Firefox", "curl", "その他"}));
    TTrafficTotals sum;
    for (const TAppTotal& app : panel.Shown()) sum += app.Bytes;
    EXPECT_EQ(sum, (TTrafficTotals{17'000, 1500}));
    EXPECT_EQ(panel.Shown().back().Bytes, (TTrafficTotals{8000, 900}));

    // Yesterday, chosen from the days.
    const int yesterday = panel.ComboBox_Period->findText(QStringLiteral("2024-05-01"));
    ASSERT_GE(yesterday, 0);
    panel.ComboBox_Period->setCurrentIndex(yesterday);
    EXPECT_EQ(Rows(panel, TAppHistoryPanel::kReceived),
              (std::vector<std::string>{"6.00 kB", "1.00 kB", "8.00 kB"}));
  }
  // The choice is the database's, and stays.
  THistoryKeeper keeper(Path, 60'000, [this] { return FNow.load(); });
  ASSERT_TRUE(keeper.Open());
  ASSERT_TRUE(keeper.WaitOpened());
  EXPECT_TRUE(keeper.RecordingApps());
  keeper.SetRecordingApps(false);
  ASSERT_TRUE(keeper.FlushAndWait());
  Second(keeper, 100, 0, {App("curl", "curl", 100, 0)});
  ASSERT_TRUE(keeper.FlushAndWait());
  THistoryStore reader(Path, THistoryStore::kReadOnly);
  EXPECT_FALSE(reader.RecordApps());
  EXPECT_EQ(reader.AppTotals("eth0", "2024-05-02", "2024-05-02"),
            (std::vector<TAppTotal>{{"curl", "curl", {2000, 0}}}))
      << "nothing recorded once turned off";
}

}  // namespace
