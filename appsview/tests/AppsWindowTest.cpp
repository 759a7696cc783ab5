// SPDX-License-Identifier: MIT
// The window of the applications, offscreen, fed by a scripted measuring:
// sorted by rate, Other last and explained, rates in the meter's unit,
// totals since opening; closing it stops the watch.
#include "appsview/AppsWindow.h"

#include <gtest/gtest.h>

#include <QTextDocument>

#include <QTreeWidget>
#include <algorithm>
#include <iterator>
#include <memory>

#include "appsview/AppWatch.h"
#include "appsview/tests/FakeAppTraffic.h"
#include "ui/PlainText.h"

namespace {

class AppsWindow : public testing::Test {
 protected:
  std::shared_ptr<TFakeAppTrafficLog> Log = std::make_shared<TFakeAppTrafficLog>();
  std::shared_ptr<TFakeLinks> Links = std::make_shared<TFakeLinks>();
  std::int64_t Ms = 5'000;
  TAppWatch Watch{std::make_unique<TFakeAppTraffic>(Log), std::make_unique<TFakeLinkSource>(Links),
                  [] {
                    return TWatchedInterfaces{"eth0", {"eth0"}};
                  }};
  TAppsWindow Window{&Watch};
  std::uint64_t Counter = 0;

  AppsWindow() {
    Watch.SetClocks([this] { return Ms; }, [] { return std::int64_t{1'700'000'000}; });
    Watch.SetManual(true);
    Links->Links = {LinkOf("eth0", 0, 0)};
  }
  // One interval of ms milliseconds, answered with rows.
  void Interval(std::vector<TAppUse> rows, std::int64_t ms = 1000) {
    Log->Answers.push_back(std::move(rows));
    Ms += ms;
    Watch.Step();
  }
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> texts;
    for (int i = 0; i < Window.ListView_Apps->topLevelItemCount(); ++i)
      texts.push_back(Window.ListView_Apps->topLevelItem(i)->text(column).toStdString());
    return texts;
  }
};

using TColumnTexts = std::vector<std::string>;

// What a tooltip shows a reader: its text as Qt renders it.
QString Shown(const QString& tip) {
  QTextDocument document;
  if (Qt::mightBeRichText(tip))
    document.setHtml(tip);
  else
    document.setPlainText(tip);
  return document.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
}

TEST_F(AppsWindow, SortsByRateWithOtherLastAndCountsSinceOpening) {
  Window.show();
  ASSERT_TRUE(Watch.Running());
  EXPECT_EQ(Column(TAppsWindow::kName), TColumnTexts{"その他"}) << "Other is there from the start";

  // Other moved most, yet stays last; an application without a name shows its id.
  Interval({AppOf("curl", "", 1000, 0), AppOf("org.mozilla.firefox", "Firefox", 5000, 1000),
            AppOf("", "", 90000, 9000)});
  EXPECT_EQ(Column(TAppsWindow::kName), (TColumnTexts{"Firefox", "curl", "その他"}));
  EXPECT_EQ(Column(TAppsWindow::kReceived),
            (TColumnTexts{"40.00 Kbps", "8.00 Kbps", "720.00 Kbps"}));
  EXPECT_EQ(Column(TAppsWindow::kSent), (TColumnTexts{"8.00 Kbps", "0.00 Kbps", "72.00 Kbps"}));

  // Half a second, curl faster now; Firefox idle stays listed, at rate 0.
  Interval({AppOf("curl", "curl", 3000, 0), AppOf("", "", 500, 0)}, 500);
  EXPECT_EQ(Column(TAppsWindow::kName), (TColumnTexts{"curl", "Firefox", "その他"}));
  EXPECT_EQ(Column(TAppsWindow::kReceived), (TColumnTexts{"48.00 Kbps", "0.00 Kbps", "8.00 Kbps"}));
  EXPECT_EQ(Column(TAppsWindow::kSinceOpened), (TColumnTexts{"4.00 kB", "6.00 kB", "99.5 kB"}));
  EXPECT_EQ(Column(TAppsWindow::kToday), (TColumnTexts{"4.00 kB", "6.00 kB", "99.5 kB"}));

  // Bytes per second, as the meter may show them.
  Window.SetUnitBps(false);
  EXPECT_EQ(Column(TAppsWindow::kReceived), (TColumnTexts{"6.00 KB/s", "0.00 KB/s", "1.00 KB/s"}));

  const QTreeWidgetItem* other = Window.ListView_Apps->topLevelItem(2);
  EXPECT_EQ(Shown(other->toolTip(TAppsWindow::kName)), TAppsWindow::OtherExplanation());
  EXPECT_TRUE(other->toolTip(TAppsWindow::kName).contains(QStringLiteral("UDP")));
}

// A program may name itself anything: its row shows the name, and its
// tooltip too, as written, never as markup.
TEST_F(AppsWindow, NamesThatLookLikeMarkupShowAsWritten) {
  Window.show();
  const char* names[] = {"<h1>BIG", "<font color=red>curl</font>", "a & b <b>"};
  std::vector<TAppUse> rows;
  for (const char* name : names) rows.push_back(AppOf(name, "", 1000, 0));
  Interval(rows);
  for (int i = 0; i + 1 < Window.ListView_Apps->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = Window.ListView_Apps->topLevelItem(i);
    const QString shown = ShownText(item->toolTip(TAppsWindow::kName));
    EXPECT_EQ(shown, item->text(TAppsWindow::kName)) << item->toolTip(0).toStdString();
    EXPECT_TRUE(std::find(std::begin(names), std::end(names), shown.toStdString()) !=
                std::end(names))
        << shown.toStdString();
  }
}

// Who is behind Other, since the window opened, in its row and its tooltip;
// a program's name is shown as it is, markup and all.
TEST_F(AppsWindow, OtherNamesTheProgramsBehindItAsPlainText) {
  Window.show();
  TAppUse other = AppOf("", "", 5000, 100);
  other.UdpOf = {"<b>discord</b>", "firefox"};
  Interval({AppOf("curl", "curl", 10, 0), other});
  other.UdpOf = {"firefox"};
  other.ClosedOf = {"curl"};
  Interval({other});
  const std::string expected = "その他: <b>discord</b>, firefox の UDP と curl の閉じた接続を含む";
  EXPECT_EQ(Column(TAppsWindow::kName).back(), expected);
  const QTreeWidgetItem* row =
      Window.ListView_Apps->topLevelItem(Window.ListView_Apps->topLevelItemCount() - 1);
  for (int column = 0; column < TAppsWindow::kColumns; ++column) {
    const QString tip = Shown(row->toolTip(column));
    EXPECT_TRUE(tip.startsWith(QString::fromStdString(expected))) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(TAppsWindow::OtherExplanation()));
  }
  // The same names the next time the window opens only if they come again.
  Window.close();
  Window.show();
  EXPECT_EQ(Column(TAppsWindow::kName), TColumnTexts{"その他"});
}

TEST_F(AppsWindow, ClosingStopsTheWatchAndReopeningCountsAfresh) {
  Window.show();
  Interval({AppOf("curl", "curl", 1000, 0), AppOf("", "", 0, 0)});
  Window.close();
  EXPECT_FALSE(Watch.Running());

  Window.show();
  EXPECT_TRUE(Watch.Running());
  EXPECT_EQ(Column(TAppsWindow::kName), TColumnTexts{"その他"});
  Interval({AppOf("curl", "curl", 500, 0), AppOf("", "", 0, 0)});
  EXPECT_EQ(Column(TAppsWindow::kSinceOpened), (TColumnTexts{"500 B", "0 B"}));
  EXPECT_EQ(Column(TAppsWindow::kToday), (TColumnTexts{"1.50 kB", "0 B"}));
  Window.close();
  EXPECT_FALSE(Watch.Running());
}

}  // namespace
