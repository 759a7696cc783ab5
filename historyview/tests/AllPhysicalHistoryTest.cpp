// SPDX-License-Identifier: MIT
// "All physical interfaces" in the history: totals, today's figure and a
// monthly allowance on the interfaces stored as physical and not excluded,
// from a scripted dump of every link and a real SQLite file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "history/tests/HistoryTestSupport.h"
#include "historyview/HistoryKeeper.h"
#include "historyview/HistoryWindow.h"
#include "links/Links.h"
#include "links/tests/SharedLinks.h"

namespace {

// Hands out what the test put in the shared list, as one dump.
TLink Link(std::int32_t index, const char* name, const char* kind) {
  TLink l;
  l.Index = index;
  l.Name = name;
  l.Kind = kind;
  l.Address = {2, 0, 0, 0, 0, static_cast<std::uint8_t>(index)};
  return l;
}

class AllPhysicalHistory : public testing::Test {
 protected:
  void SetUp() override {
    // eth0 on a device, wlan0 wireless: physical. veth0: not.
    std::filesystem::create_directories(SysNet.File("eth0/device"));
    std::filesystem::create_directories(SysNet.File("wlan0/wireless"));
    std::filesystem::create_directories(SysNet.File("veth0"));
    *Links = {Link(2, "eth0", ""), Link(3, "wlan0", ""), Link(4, "veth0", "veth")};
    Keeper.SetLinkSource(std::make_unique<TSharedLinks>(Links), TSysfsNet(SysNet.Path()));
    ASSERT_TRUE(Keeper.Open());
    ASSERT_TRUE(Keeper.WaitOpened());
  }
  // Bytes received on a link, seen by the next flush.
  void Move(const std::string& name, std::uint64_t received) {
    for (TLink& l : *Links)
      if (l.Name == name) l.Received += received;
  }

  TScratchDir Dir, SysNet;
  TZoneScope Zone{"Europe/Berlin"};
  std::atomic<std::int64_t> Now = Utc(2024, 5, 10, 10, 0);
  std::shared_ptr<std::vector<TLink>> Links = std::make_shared<std::vector<TLink>>();
  THistoryKeeper Keeper{Dir.File(THistoryStore::kFileName), 60'000, [this] { return Now.load(); }};
};

// 80 % and 100 % of the summed totals, each once a period; the veth's bytes
// (counted by a card already) and an excluded card's bytes are no part of it.
TEST_F(AllPhysicalHistory, AnAllowanceFiresAtTheSummedThresholdsOncePerPeriod) {
  Keeper.SetAllPhysical(false, {});
  Keeper.SetAllPhysicalAllowance(TAllowance{1000, 1, 0, 0});
  QSignalSpy notes(&Keeper, &THistoryKeeper::Notify);
  struct TStep {
    const char* Why;
    std::uint64_t Eth0, Wlan0, Veth0;
    int Notes;  // notifications so far
  };
  const TStep steps[] = {
      {"500 of 1000, and the veth's 5000 do not count", 300, 200, 5000, 0},
      {"850: 80 %", 200, 150, 0, 1},
      {"860: told already", 10, 0, 0, 1},
      {"1060: 100 %", 0, 200, 0, 2},
      {"2000: nothing more this period", 940, 0, 0, 2},
  };
  for (const TStep& step : steps) {
    Move("eth0", step.Eth0);
    Move("wlan0", step.Wlan0);
    Move("veth0", step.Veth0);
    Now += 600;
    ASSERT_TRUE(Keeper.FlushAndWait());
    EXPECT_EQ(notes.size(), step.Notes) << step.Why;
  }
  ASSERT_EQ(notes.size(), 2);
  EXPECT_TRUE(notes[0][1].toString().contains(QStringLiteral("すべての物理インターフェース")));
  EXPECT_TRUE(notes[0][1].toString().contains(QStringLiteral("80 %")));

  // The next period starts from nothing; wlan0 is now excluded.
  Keeper.SetAllPhysical(false, {"wlan0"});
  Now = Utc(2024, 6, 3, 10, 0);
  Move("wlan0", 900);
  ASSERT_TRUE(Keeper.FlushAndWait());
  EXPECT_EQ(notes.size(), 2) << "an excluded card counted";
  Move("eth0", 800);
  Now += 600;
  ASSERT_TRUE(Keeper.FlushAndWait());
  EXPECT_EQ(notes.size(), 3);
}

// Today's figure and the history window's row are the sum of the physical
// members, less the excluded ones; the worker reads the figure afresh for
// every change of the group, and says so.
TEST_F(AllPhysicalHistory, TodayAndTheWindowShowTheSum) {
  Move("eth0", 1000);
  Move("wlan0", 200);
  Move("veth0", 7000);
  Now += 600;
  ASSERT_TRUE(Keeper.FlushAndWait());
  QSignalSpy changed(&Keeper, &THistoryKeeper::Changed);
  Keeper.SetAllPhysical(true, {});
  ASSERT_TRUE(changed.wait());
  EXPECT_EQ(Keeper.Today(), (TTrafficTotals{1200, 0}));
  Keeper.SetAllPhysical(true, {"eth0"});
  ASSERT_TRUE(changed.wait());
  EXPECT_EQ(Keeper.Today(), (TTrafficTotals{200, 0}));

  Keeper.SetAllPhysical(true, {});
  THistoryWindow window(&Keeper);
  window.Refresh();
  ASSERT_TRUE(Keeper.FlushAndWait());
  // The stored interfaces, then all physical interfaces, chosen at first
  // since the meter shows them.
  ASSERT_EQ(window.ComboBox_Interface->count(), 4);
  EXPECT_EQ(window.ComboBox_Interface->itemText(3), QStringLiteral("すべての物理インターフェース"));
  EXPECT_TRUE(window.AllPhysicalSelected());
  EXPECT_EQ(window.Summary().Today, (TTrafficTotals{1200, 0}));
  EXPECT_EQ(window.Summary().ThisMonth, (TTrafficTotals{1200, 0}));

  // An allowance set on the row is the group's.
  window.CheckBox_Allowance->setChecked(true);
  ASSERT_TRUE(Keeper.FlushAndWait());
  ASSERT_TRUE(THistoryStore(Keeper.DatabasePath(), THistoryStore::kReadOnly)
                  .GroupAllowance(kAllPhysicalName)
                  .has_value());
  EXPECT_TRUE(window.Label_AllowanceUse->text().contains(QStringLiteral("1.20 kB")))
      << window.Label_AllowanceUse->text().toStdString();
}

}  // namespace
