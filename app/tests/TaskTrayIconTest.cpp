// SPDX-License-Identifier: MIT
#include "app/TaskTrayIcon.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPixmap>
#include <QWidget>
#include <memory>
#include <ostream>
#include <vector>

#include "ui/PlainText.h"

namespace {

QIcon SolidIcon(Qt::GlobalColor color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return QIcon(pixmap);
}

class TaskTrayIcon : public testing::Test {
 protected:
  QWidget owner;
};

TEST_F(TaskTrayIcon, NothingIsAddedUntilAnIconOrTipIsSet) {
  TTaskTrayIcon tray(&owner);
  EXPECT_FALSE(tray.Added());
  EXPECT_EQ(tray.Requests().Add, 0);
  EXPECT_EQ(tray.Requests().Delete, 0);
}

TEST_F(TaskTrayIcon, TipBeforeIconAddsAnEmptyIconWithTheTip) {
  TTaskTrayIcon tray(&owner);
  tray.SetTip(QStringLiteral("Zindrel"));
  EXPECT_TRUE(tray.Added());
  EXPECT_TRUE(tray.Icon().isNull());
  EXPECT_EQ(tray.Tip(), QStringLiteral("Zindrel"));
  EXPECT_EQ(tray.Requests().Add, 1);
}

TEST_F(TaskTrayIcon, NilIconRemovesAndANewIconAddsAgain) {
  TTaskTrayIcon tray(&owner);
  const QIcon red = SolidIcon(Qt::red);
  tray.SetIcon(&red);
  tray.SetTip(QStringLiteral("Zindrel"));
  EXPECT_EQ(tray.Requests().Add, 1);
  EXPECT_EQ(tray.Requests().Modify, 1);

  tray.SetIcon(nullptr);
  EXPECT_FALSE(tray.Added());
  EXPECT_EQ(tray.Requests().Delete, 1);
  // The image stays with the component.
  EXPECT_EQ(tray.Icon().cacheKey(), red.cacheKey());

  const QIcon blue = SolidIcon(Qt::blue);
  tray.SetIcon(&blue);
  EXPECT_TRUE(tray.Added());
  EXPECT_EQ(tray.Requests().Add, 2);
  EXPECT_EQ(tray.Icon().cacheKey(), blue.cacheKey());
}

// A tip that follows the figures every tick must not redraw the picture:
// each redraw is a paint and an image sent to the X server.
TEST_F(TaskTrayIcon, ANewTipKeepsThePictureAndANewPictureIsDrawnOnce) {
  TTaskTrayIcon tray(&owner);
  const auto* system = tray.findChild<QSystemTrayIcon*>();
  ASSERT_NE(system, nullptr);
  const QIcon red = SolidIcon(Qt::red);
  tray.SetIcon(&red);
  EXPECT_EQ(tray.Requests().IconPaints, 1);
  for (int i = 0; i < 5; ++i) tray.SetTip(QStringLiteral("wlan0 %1").arg(i));
  EXPECT_EQ(tray.Requests().IconPaints, 1);
  EXPECT_EQ(system->toolTip(), QStringLiteral("wlan0 4"));
  EXPECT_EQ(system->icon().cacheKey(), red.cacheKey());

  const QIcon sameRed = red;
  tray.SetIcon(&sameRed);
  EXPECT_EQ(tray.Requests().IconPaints, 1);
  const QIcon blue = SolidIcon(Qt::blue);
  tray.SetIcon(&blue);
  EXPECT_EQ(tray.Requests().IconPaints, 2);
  EXPECT_EQ(system->icon().cacheKey(), blue.cacheKey());
  EXPECT_EQ(system->toolTip(), QStringLiteral("wlan0 4"));
}

// An interface may be named like markup ("<b>x", kernel names allow it):
// the tray shows the tip as written.
TEST_F(TaskTrayIcon, ATipThatLooksLikeMarkupShowsAsWritten) {
  TTaskTrayIcon tray(&owner);
  const auto* system = tray.findChild<QSystemTrayIcon*>();
  ASSERT_NE(system, nullptr);
  for (const QString& tip : {QStringLiteral("<h1>BIG ↓ 1.00 Kbps"),
                             QStringLiteral("<font color=red>eth0</font>\n2 & 3")}) {
    tray.SetTip(tip);
    EXPECT_EQ(ShownText(system->toolTip()), tip) << system->toolTip().toStdString();
  }
}

TEST_F(TaskTrayIcon, NilIconBeforeAnyAddStillSendsTheRemoval) {
  TTaskTrayIcon tray(&owner);
  tray.SetIcon(nullptr);
  EXPECT_FALSE(tray.Added());
  EXPECT_EQ(tray.Requests().Delete, 1);
}

// The poll for a tray that was missing when the icon was added. Qt docks a
// shown icon by itself when a tray appears; a hide and show on top of that
// took the icon out of the tray and docked it again under the user's menu.
struct TTrayState {
  bool Available;
  bool Docked;
};

struct PollCase {
  const char* name;
  bool availableAtAdd;
  std::vector<TTrayState> polls;  // what each poll finds
  int redocks;
  bool stillPolling;
};

void PrintTo(const PollCase& c, std::ostream* os) {
  *os << c.name;
}

class TaskTrayPoll : public testing::TestWithParam<PollCase> {};

TEST_P(TaskTrayPoll, DocksOnlyAnIconQtLeftUndocked) {
  const PollCase& c = GetParam();
  QWidget owner;
  TTaskTrayIcon tray(&owner);
  TTrayState now{c.availableAtAdd, false};
  tray.SetTrayProbe({[&] { return now.Available; }, [&] { return now.Docked; }});
  tray.SetTip(QStringLiteral("Zindrel"));
  EXPECT_EQ(tray.PollingForTray(), !c.availableAtAdd);
  for (const TTrayState& state : c.polls) {
    now = state;
    tray.PollForTray();
  }
  EXPECT_EQ(tray.Requests().Redocks, c.redocks);
  EXPECT_EQ(tray.PollingForTray(), c.stillPolling);
  EXPECT_EQ(tray.Requests().Add, 1);
  EXPECT_EQ(tray.Requests().Delete, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TaskTrayPoll,
    testing::Values(
        PollCase{"TrayAtStartNeedsNoPoll", true, {}, 0, false},
        PollCase{"NoTrayYet", false, {{false, false}, {false, false}}, 0, true},
        // The usual road: Qt docked the icon before the poll came.
        PollCase{"DockedAlready", false, {{false, false}, {true, true}}, 0, false},
        // A poll between the tray's arrival and Qt's docking waits a round.
        PollCase{"DockedBetweenPolls", false, {{true, false}, {true, true}}, 0, false},
        PollCase{"NeverDockedByQt", false, {{true, false}, {true, false}}, 1, false},
        // A tray that went again between two polls starts the count anew.
        PollCase{
            "TrayCameAndWent", false, {{true, false}, {false, false}, {true, false}}, 0, true}));

struct TipCase {
  const char* name;
  QString written;
  QString kept;
};

void PrintTo(const TipCase& c, std::ostream* os) {
  *os << c.name;
}

class TaskTrayTip : public testing::TestWithParam<TipCase> {};

TEST_P(TaskTrayTip, KeepsTheWholeTextUpToANul) {
  QWidget owner;
  TTaskTrayIcon tray(&owner);
  tray.SetTip(GetParam().written);
  EXPECT_EQ(tray.Tip(), GetParam().kept);
}

const QString kKana = QString::fromUtf8("ア");  // three bytes of UTF-8

INSTANTIATE_TEST_SUITE_P(
    Cases, TaskTrayTip,
    testing::Values(TipCase{"Short", QStringLiteral("Zindrel"), QStringLiteral("Zindrel")},
                    TipCase{"Empty", QString(), QString()},
                    // Another platform's tray held 63 bytes; these hold any length.
                    TipCase{"Ascii64", QString(64, QLatin1Char('a')),
                            QString(64, QLatin1Char('a'))},
                    TipCase{"KanaAndLines", kKana.repeated(40) + QStringLiteral("\nToday ↓ 1 GB"),
                            kKana.repeated(40) + QStringLiteral("\nToday ↓ 1 GB")},
                    TipCase{"StopsAtNul", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"),
                            QStringLiteral("ab")}));

// A StatusNotifierItem host draws the exported menu itself: a right click
// opens nothing here, and a left click still runs its command.
TEST_F(TaskTrayIcon, AHostThatDrawsTheMenuGetsItExported) {
  TTaskTrayIcon tray(&owner);
  tray.SetTrayProbe({[] { return true; }, [] { return true; }, [] { return true; }});
  QMenu menu;
  menu.addAction(QStringLiteral("item"));
  tray.SetRMenu(&menu);
  EXPECT_TRUE(tray.HostDrawsMenu());
  int leftClicks = 0;
  tray.SetOnLeftClick([&] { ++leftClicks; });
  tray.WMTrayCallback(QSystemTrayIcon::Context);
  EXPECT_FALSE(menu.isVisible());
  tray.WMTrayCallback(QSystemTrayIcon::Trigger);
  EXPECT_EQ(leftClicks, 1);
}

TEST_F(TaskTrayIcon, RightPressOpensRMenuAndOtherClicksDoNothing) {
  TTaskTrayIcon tray(&owner);
  QMenu menu;
  tray.SetRMenu(&menu);
  menu.addAction(QStringLiteral("item"));

  tray.WMTrayCallback(QSystemTrayIcon::DoubleClick);
  tray.WMTrayCallback(QSystemTrayIcon::MiddleClick);
  EXPECT_FALSE(menu.isVisible());
  // Left press without LMenu: no menu at all.
  tray.WMTrayCallback(QSystemTrayIcon::Trigger);
  EXPECT_FALSE(menu.isVisible());

  tray.WMTrayCallback(QSystemTrayIcon::Context);
  EXPECT_TRUE(menu.isVisible());
  menu.hide();
}

TEST_F(TaskTrayIcon, LeftPressOpensLMenu) {
  TTaskTrayIcon tray(&owner);
  QMenu left;
  left.addAction(QStringLiteral("item"));
  tray.SetLMenu(&left);
  tray.WMTrayCallback(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(left.isVisible());
  left.hide();
}

// A left click handler takes the left menu's place; the right menu stays.
TEST_F(TaskTrayIcon, ALeftClickHandlerRunsInsteadOfLMenu) {
  TTaskTrayIcon tray(&owner);
  QMenu left;
  left.addAction(QStringLiteral("item"));
  tray.SetLMenu(&left);
  int clicks = 0;
  tray.SetOnLeftClick([&clicks] { ++clicks; });
  tray.WMTrayCallback(QSystemTrayIcon::Trigger);
  tray.WMTrayCallback(QSystemTrayIcon::DoubleClick);
  tray.WMTrayCallback(QSystemTrayIcon::Context);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(left.isVisible());
}

TEST_F(TaskTrayIcon, AMenuDestroyedFirstIsNotUsed) {
  TTaskTrayIcon tray(&owner);
  auto menu = std::make_unique<QMenu>();
  tray.SetRMenu(menu.get());
  menu.reset();
  EXPECT_EQ(tray.RMenu(), nullptr);
  tray.WMTrayCallback(QSystemTrayIcon::Context);  // must not crash
}

}  // namespace
