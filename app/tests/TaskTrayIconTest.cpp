#include "app/TaskTrayIcon.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPixmap>
#include <QWidget>
#include <memory>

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

TEST_F(TaskTrayIcon, NilIconBeforeAnyAddStillSendsTheRemoval) {
  TTaskTrayIcon tray(&owner);
  tray.SetIcon(nullptr);
  EXPECT_FALSE(tray.Added());
  EXPECT_EQ(tray.Requests().Delete, 1);
}

struct TipCase {
  const char* name;
  QString written;
  QString kept;
};

void PrintTo(const TipCase& c, std::ostream* os) {
  *os << c.name;
}

class TaskTrayTip : public testing::TestWithParam<TipCase> {};

TEST_P(TaskTrayTip, KeepsAtMost63BytesOfWholeCharacters) {
  QWidget owner;
  TTaskTrayIcon tray(&owner);
  tray.SetTip(GetParam().written);
  EXPECT_EQ(tray.Tip(), GetParam().kept);
  EXPECT_LE(tray.Tip().toUtf8().size(), TTaskTrayIcon::kMaxTipBytes);
}

const QString kKana = QString::fromUtf8("ア");  // three bytes of UTF-8

INSTANTIATE_TEST_SUITE_P(
    Cases, TaskTrayTip,
    testing::Values(
        TipCase{"Short", QStringLiteral("Zindrel"), QStringLiteral("Zindrel")},
        TipCase{"Empty", QString(), QString()},
        TipCase{"Exactly63", QString(63, QLatin1Char('a')), QString(63, QLatin1Char('a'))},
        TipCase{"Ascii64CutTo63", QString(64, QLatin1Char('a')), QString(63, QLatin1Char('a'))},
        // 21 kana are 63 bytes: all fit; a 22nd would not.
        TipCase{"KanaFit", kKana.repeated(22), kKana.repeated(21)},
        // 1 + 3 x 21 = 64 bytes: the last kana would be cut in two, so it goes.
        TipCase{"KanaNotSplit", QStringLiteral("a") + kKana.repeated(21),
                QStringLiteral("a") + kKana.repeated(20)},
        TipCase{"StopsAtNul", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"),
                QStringLiteral("ab")}));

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

TEST_F(TaskTrayIcon, AMenuDestroyedFirstIsNotUsed) {
  TTaskTrayIcon tray(&owner);
  auto menu = std::make_unique<QMenu>();
  tray.SetRMenu(menu.get());
  menu.reset();
  EXPECT_EQ(tray.RMenu(), nullptr);
  tray.WMTrayCallback(QSystemTrayIcon::Context);  // must not crash
}

}  // namespace
