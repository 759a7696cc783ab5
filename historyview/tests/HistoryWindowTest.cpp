// SPDX-License-Identifier: MIT
#include "historyview/HistoryWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "history/ByteUnits.h"
#include "history/tests/HistoryTestSupport.h"
#include "historyview/HistoryKeeper.h"
#include "historyview/TrafficBars.h"

namespace {

// Formats expected amounts with the shared formatter, so the tests pin the figures in a label and
// not how a byte count is spelled.
QString Bytes(std::int64_t n) {
  return QString::fromStdString(FormatBytes(n));
}

// 40 days of eth0 traffic up to 5 April 2024 in Berlin, one amount a day
// at 11:00 UTC (12:00 or 13:00 there); the clocks changed on 31 March.
class HistoryWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Keeper.Open());
    ASSERT_TRUE(Keeper.WaitOpened());
    for (int back = 39; back >= 0; --back) {
      const std::int64_t at = Utc(2024, 4, 5, 11) - back * 86400;
      const std::int64_t amount = (40 - back) * 1'000'000;
      FNow = at;
      Keeper.Record("eth0", nullptr, amount, amount / 10);
      std::tm tm{};
      const std::time_t t = at;
      gmtime_r(&t, &tm);
      char date[16];
      std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
      ByDate[date] = amount;
    }
    FNow = Utc(2024, 4, 5, 12);
    Keeper.Record("wlan0", nullptr, 3, 3);  // the interface the meter reads now
  }

  // The order of these members matters: the keeper takes its path from the folder and its clock
  // from FNow, so both must be built before it and destroyed after it.
  TScratchDir Dir;
  TZoneScope Zone{"Europe/Berlin"};
  std::atomic<std::int64_t> FNow = 0;  // read by the worker too
  THistoryKeeper Keeper{Dir.File(THistoryStore::kFileName), 60'000, [this] { return FNow.load(); }};
  // Received bytes by date, as YYYY-MM-DD; the sent bytes are a tenth of them.
  std::map<std::string, std::int64_t> ByDate;
};

TEST_F(HistoryWindow, ThirtyDailyBarsAndTheDatabasesTotals) {
  THistoryWindow window(&Keeper);
  window.Refresh();
  ASSERT_TRUE(Keeper.FlushAndWait());
  // The interface read now comes first, all physical interfaces last; eth0
  // is chosen to look at.
  ASSERT_EQ(window.ComboBox_Interface->count(), 3);
  EXPECT_EQ(window.ComboBox_Interface->itemText(0), QStringLiteral("wlan0"));
  EXPECT_EQ(window.ComboBox_Interface->itemText(2), QStringLiteral("すべての物理インターフェース"));
  // The figures are read straight after this, so choosing a row must show its data without another
  // flush.
  window.ComboBox_Interface->setCurrentIndex(1);

  const auto& bars = window.Chart_Days->Bars();
  ASSERT_EQ(bars.size(), 30u);
  const auto& days = window.Summary().Days;
  // 30 days ending on 5 April begin on 7 March, so the ten oldest recorded days have no bar.
  EXPECT_EQ(days.front().Date, "2024-03-07");
  EXPECT_EQ(days.back().Date, "2024-04-05");
  // The months are summed from the recorded days, not from the bars: March is 620,000,000 bytes
  // and includes 1 to 6 March, which the chart leaves out. April is 190,000,000.
  std::int64_t march = 0, april = 0;
  for (std::size_t i = 0; i < days.size(); ++i) {
    EXPECT_EQ(bars[i].Bytes.Received, ByDate.at(days[i].Date)) << days[i].Date;
    EXPECT_EQ(bars[i].Bytes.Sent, ByDate.at(days[i].Date) / 10) << days[i].Date;
  }
  for (const auto& [date, amount] : ByDate) {
    if (date.rfind("2024-03", 0) == 0) march += amount;
    if (date.rfind("2024-04", 0) == 0) april += amount;
  }
  EXPECT_EQ(window.Chart_Hours->Bars().size(), 24u);
  EXPECT_EQ(window.Label_Today->text(),
            QStringLiteral("今日: ↓ %1 ↑ %2 (計 %3)")
                .arg(Bytes(40'000'000), Bytes(4'000'000), Bytes(44'000'000)));
  EXPECT_TRUE(window.Label_ThisMonth->text().startsWith(
      QStringLiteral("今月 (2024-04): ↓ %1 ").arg(Bytes(april))))
      << window.Label_ThisMonth->text().toStdString();
  EXPECT_TRUE(window.Label_PreviousMonth->text().startsWith(
      QStringLiteral("先月 (2024-03): ↓ %1 ").arg(Bytes(march))))
      << window.Label_PreviousMonth->text().toStdString();
}

TEST_F(HistoryWindow, CsvHoldsTheShownDays) {
  THistoryWindow window(&Keeper);
  window.Refresh();
  ASSERT_TRUE(Keeper.FlushAndWait());
  window.ComboBox_Interface->setCurrentIndex(1);
  const QString path = QString::fromStdString(Dir.File("out.csv"));
  // Stands in for the save dialog, which would wait for a user. It captures locals by reference,
  // so it is taken out again right after the click.
  THistoryWindow::AskSavePath() = [&](QWidget*, const QString& suggested) {
    EXPECT_EQ(suggested, QStringLiteral("Zindrel-eth0-2024-04-05.csv"));
    return path;
  };
  window.Button_Export->click();
  THistoryWindow::AskSavePath() = nullptr;

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines =
      QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // One header and 30 days; the empty part after a final line break is skipped.
  ASSERT_EQ(lines.size(), 31);
  EXPECT_EQ(lines[0], QStringLiteral("date,interface,received_bytes,sent_bytes"));
  for (int i = 1; i < lines.size(); ++i) {
    const QStringList f = lines[i].split(QLatin1Char(','));
    ASSERT_EQ(f.size(), 4) << lines[i].toStdString();
    EXPECT_EQ(f[1], QStringLiteral("eth0"));
    const std::int64_t amount = ByDate.at(f[0].toStdString());
    EXPECT_EQ(f[2].toLongLong(), amount);
    EXPECT_EQ(f[3].toLongLong(), amount / 10);
  }
}

TEST_F(HistoryWindow, TheAllowanceIsKeptPerInterface) {
  THistoryWindow window(&Keeper);
  window.Refresh();
  ASSERT_TRUE(Keeper.FlushAndWait());
  window.ComboBox_Interface->setCurrentIndex(1);  // eth0
  // The amount is set before the box is ticked, so ticking it stores this limit: 2.5 GB in decimal
  // units is 2,500,000,000 bytes.
  window.SpinEdit_AllowanceGB->setValue(2.5);
  window.CheckBox_Allowance->setChecked(true);
  ASSERT_TRUE(Keeper.FlushAndWait());
  THistoryStore store(Keeper.DatabasePath(), THistoryStore::kReadOnly);
  // The address is empty because the fixture records with a null one.
  const auto eth0 = store.FindInterface({"eth0", {}});
  const auto allowance = store.Allowance(*eth0);
  ASSERT_TRUE(allowance);
  EXPECT_EQ(allowance->LimitBytes, 2'500'000'000);
  EXPECT_FALSE(store.Allowance(*store.FindInterface({"wlan0", {}})));
  EXPECT_FALSE(window.Label_AllowanceUse->text().isEmpty());
  window.CheckBox_Allowance->setChecked(false);
  ASSERT_TRUE(Keeper.FlushAndWait());
  EXPECT_FALSE(store.Allowance(*eth0));
  EXPECT_TRUE(window.Label_AllowanceUse->text().isEmpty());
}

// The router is listed by what it is, with an allowance of its own, apart
// from the interfaces the meter watched before.
TEST_F(HistoryWindow, TheRouterIsListedWithItsOwnAllowance) {
  const std::uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  Keeper.Record(":router", mac, 5'000'000, 500'000);
  THistoryWindow window(&Keeper);
  window.Refresh();
  ASSERT_TRUE(Keeper.FlushAndWait());
  int router = -1;
  for (int i = 0; i < window.ComboBox_Interface->count(); ++i)
    if (window.ComboBox_Interface->itemText(i) == QStringLiteral("ルーター（インターネット）"))
      router = i;
  ASSERT_GE(router, 0);
  window.ComboBox_Interface->setCurrentIndex(router);
  EXPECT_TRUE(window.Label_Today->text().contains(Bytes(5'000'000)))
      << window.Label_Today->text().toStdString();
  window.SpinEdit_AllowanceGB->setValue(1.5);
  window.CheckBox_Allowance->setChecked(true);
  ASSERT_TRUE(Keeper.FlushAndWait());
  THistoryStore store(Keeper.DatabasePath(), THistoryStore::kReadOnly);
  const auto id = store.FindInterface({":router", {0x02, 0x11, 0x22, 0x33, 0x44, 0x55}});
  ASSERT_TRUE(id);
  ASSERT_TRUE(store.Allowance(*id));
  EXPECT_EQ(store.Allowance(*id)->LimitBytes, 1'500'000'000);
  EXPECT_FALSE(store.Allowance(*store.FindInterface({"eth0", {}})));
  EXPECT_FALSE(store.GroupAllowance(":physical"));
}

// The thresholds are entered as a list, kept sorted; one that does not read
// is put back. The use is shown against them.
TEST_F(HistoryWindow, TheThresholdsAreEnteredAsAList) {
  THistoryWindow window(&Keeper);
  window.Refresh();
  ASSERT_TRUE(Keeper.FlushAndWait());
  window.ComboBox_Interface->setCurrentIndex(1);  // eth0
  EXPECT_FALSE(window.Edit_Thresholds->isEnabled());
  window.SpinEdit_ResetDay->setValue(5);  // the period is today: 44 MB used
  window.SpinEdit_AllowanceGB->setValue(0.1);
  window.CheckBox_Allowance->setChecked(true);
  ASSERT_TRUE(Keeper.FlushAndWait());
  EXPECT_EQ(window.Edit_Thresholds->text(), QStringLiteral("80,100"));
  EXPECT_TRUE(window.Label_AllowanceLevel->text().contains(QStringLiteral("80 %")))
      << window.Label_AllowanceLevel->text().toStdString();  // next: 80 % (44 % used)

  const auto enter = [&](const QString& text) {
    window.Edit_Thresholds->setText(text);
    emit window.Edit_Thresholds->editingFinished();
    ASSERT_TRUE(Keeper.FlushAndWait());
  };
  THistoryStore store(Keeper.DatabasePath(), THistoryStore::kReadOnly);
  const auto eth0 = store.FindInterface({"eth0", {}});
  enter(QStringLiteral("90, 40,80,100"));
  EXPECT_EQ(store.Allowance(*eth0)->Thresholds, (std::vector<int>{40, 80, 90, 100}));
  EXPECT_EQ(window.Edit_Thresholds->text(), QStringLiteral("40,80,90,100"));
  EXPECT_TRUE(window.Label_AllowanceLevel->text().contains(QStringLiteral("40 %")))
      << window.Label_AllowanceLevel->text().toStdString();  // reached
  enter(QStringLiteral("0, 5000"));
  EXPECT_EQ(store.Allowance(*eth0)->Thresholds, (std::vector<int>{40, 80, 90, 100}));
  EXPECT_EQ(window.Edit_Thresholds->text(), QStringLiteral("40,80,90,100"));
}

// The window stays open across flushes: each one shows in the totals and the
// allowance alike, and what the user chose or selected stays.
TEST_F(HistoryWindow, EveryFlushShowsWithoutMovingTheUsersChoice) {
  THistoryWindow window(&Keeper);
  window.Refresh();
  ASSERT_TRUE(Keeper.FlushAndWait());
  window.show();
  window.ComboBox_Interface->setCurrentIndex(1);  // eth0
  // With the period starting on 5 April, the allowance's use equals today's total in both
  // directions, 44,000,000 of 100,000,000 bytes at first. That lets one helper check both labels
  // from the same two numbers.
  window.SpinEdit_ResetDay->setValue(5);          // the period is today
  window.SpinEdit_AllowanceGB->setValue(0.1);
  window.CheckBox_Allowance->setChecked(true);
  ASSERT_TRUE(Keeper.FlushAndWait());
  const auto shows = [&](std::int64_t in, std::int64_t out) {
    EXPECT_EQ(
        window.Label_Today->text(),
        QStringLiteral("今日: ↓ %1 ↑ %2 (計 %3)").arg(Bytes(in), Bytes(out), Bytes(in + out)));
    EXPECT_TRUE(window.Label_AllowanceUse->text().contains(
        QStringLiteral(": %1 / %2 ").arg(Bytes(in + out), Bytes(100'000'000))))
        << window.Label_AllowanceUse->text().toStdString();
  };
  shows(40'000'000, 4'000'000);
  // This label's figure changes with the next flush, so the selection has to survive a real change
  // of text.
  window.Label_ThisMonth->setSelection(0, 2);

  // eth0 is read now: it moves to the top of the list, and stays chosen.
  Keeper.Record("eth0", nullptr, 10'000'000, 1'000'000);
  ASSERT_TRUE(Keeper.FlushAndWait());
  EXPECT_EQ(window.ComboBox_Interface->currentText(), QStringLiteral("eth0"));
  EXPECT_EQ(window.ComboBox_Interface->itemText(0), QStringLiteral("eth0"));
  shows(50'000'000, 5'000'000);
  EXPECT_EQ(window.Label_ThisMonth->selectionStart(), 0);
  EXPECT_EQ(window.Label_ThisMonth->selectedText(), QStringLiteral("今月"));

  Keeper.Record("eth0", nullptr, 1'000'000, 0);
  ASSERT_TRUE(Keeper.FlushAndWait());
  shows(51'000'000, 5'000'000);
  EXPECT_EQ(window.Label_ThisMonth->selectedText(), QStringLiteral("今月"));
}

// Opened on a history with no interface stored yet (the first flush of a
// first run still under way), the window lists only all physical interfaces;
// when the flush is in, it chooses what it would have chosen at first: the
// interface the meter reads, or the group while the meter shows it.
TEST_F(HistoryWindow, TheFirstFlushChoosesWhatTheMeterShows) {
  for (const bool groupShown : {false, true}) {
    SCOPED_TRACE(groupShown ? "all physical shown" : "one interface shown");
    TScratchDir dir;
    THistoryKeeper keeper{dir.File(THistoryStore::kFileName), 60'000,
                          [this] { return FNow.load(); }};
    ASSERT_TRUE(keeper.Open());
    ASSERT_TRUE(keeper.WaitOpened());
    keeper.SetAllPhysical(groupShown, {});
    keeper.Record("wlan0", nullptr, 3'000, 300);
    THistoryWindow window(&keeper);
    window.show();
    window.Reload();
    ASSERT_EQ(window.ComboBox_Interface->count(), 1);

    ASSERT_TRUE(keeper.FlushAndWait());
    ASSERT_EQ(window.ComboBox_Interface->count(), 2);
    EXPECT_EQ(window.AllPhysicalSelected(), groupShown);
    if (!groupShown) {
      EXPECT_EQ(window.ComboBox_Interface->currentText(), QStringLiteral("wlan0"));
      EXPECT_EQ(window.Summary().Today, (TTrafficTotals{3'000, 300}));
    }
  }
}

// Opened again, the window shows what the meter shows now, not what was
// chosen in it before; a reading while it is open keeps the user's choice.
TEST_F(HistoryWindow, OpensAgainOnWhatTheMeterShows) {
  THistoryWindow window(&Keeper);
  const auto open = [&] {
    window.ChooseWhatTheMeterShows();
    window.Refresh();
    ASSERT_TRUE(Keeper.FlushAndWait());
  };
  open();
  EXPECT_EQ(window.ComboBox_Interface->currentText(), QStringLiteral("wlan0"));
  window.ComboBox_Interface->setCurrentIndex(window.AllPhysicalEntry());
  window.Reload();
  EXPECT_TRUE(window.AllPhysicalSelected());
  open();
  EXPECT_EQ(window.ComboBox_Interface->currentText(), QStringLiteral("wlan0"));

  // The meter now shows all physical interfaces; the user picks eth0.
  Keeper.SetAllPhysical(true, {});
  open();
  EXPECT_TRUE(window.AllPhysicalSelected());
  window.ComboBox_Interface->setCurrentIndex(1);
  open();
  EXPECT_TRUE(window.AllPhysicalSelected());

  // Back on eth0, which the meter reads now and the list puts first.
  Keeper.SetAllPhysical(false, {});
  Keeper.Record("eth0", nullptr, 1, 1);
  open();
  EXPECT_EQ(window.ComboBox_Interface->currentText(), QStringLiteral("eth0"));
}

TEST_F(HistoryWindow, KeepsItsWidthWhenTheAllowanceLineAppears) {
  THistoryWindow window(&Keeper);
  window.Refresh();
  ASSERT_TRUE(Keeper.FlushAndWait());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // At its minimum width the window has no slack, so a line that needs more room would have to
  // widen it.
  window.resize(window.minimumSizeHint().width(), window.height());
  QCoreApplication::processEvents();
  // Read back after the events, since the window system may not grant exactly the width asked for.
  const int width = window.width();

  window.ComboBox_Interface->setCurrentIndex(1);
  window.SpinEdit_AllowanceGB->setValue(0.1);
  window.CheckBox_Allowance->setChecked(true);
  ASSERT_TRUE(Keeper.FlushAndWait());
  ASSERT_FALSE(window.Label_AllowanceUse->text().isEmpty());
  // Figures that grow by a flush do not widen it either.
  Keeper.Record("eth0", nullptr, 987'650'000'000, 987'650'000'000);
  ASSERT_TRUE(Keeper.FlushAndWait());
  // A pending layout change takes effect only when events are processed; without this the width
  // could be compared too early.
  QCoreApplication::processEvents();
  EXPECT_EQ(window.width(), width);
}

// A window of the default size, with its frame, fits each screen less its
// 32-pixel panel; the window's own pixels are the screen's divided by the
// scale.
TEST(HistoryWindowSize, FitsTheScreen) {
  struct TScreen {
    const char* Name;
    QSize Pixels;
    int Scale;
    QSize Expected;
  };
  const TScreen screens[] = {
      {"Large", {2560, 1440}, 1, kHistoryWindowSize}, {"1280x800", {1280, 800}, 1, {760, 720}},
      {"1280x720", {1280, 720}, 1, {760, 660}},       {"1920x1080At2", {1920, 1080}, 2, {760, 496}},
      {"1920x1200At2", {1920, 1200}, 2, {760, 556}},  {"1366x768At2", {1366, 768}, 2, {675, 340}},
  };
  for (const TScreen& s : screens) {
    const QRect available(0, 0, s.Pixels.width() / s.Scale, (s.Pixels.height() - 32) / s.Scale);
    const QSize size = FittingWindowSize(kHistoryWindowSize, available);
    EXPECT_EQ(size, s.Expected) << s.Name;
    EXPECT_LE(size.width() + kWindowFrame.width(), available.width()) << s.Name;
    EXPECT_LE(size.height() + kWindowFrame.height(), available.height()) << s.Name;
  }
}

// The window can be made as small as the smallest of those screens wants
// (what does not fit scrolls), keeps its Close button, and Escape closes it.
TEST_F(HistoryWindow, ShrinksToSmallScreensAndClosesOnEscape) {
  THistoryWindow window(&Keeper);
  window.Refresh();
  ASSERT_TRUE(Keeper.FlushAndWait());
  const QSize smallest(675, 340);
  EXPECT_LE(window.minimumSizeHint().width(), smallest.width());
  EXPECT_LE(window.minimumSizeHint().height(), smallest.height());
  window.show();
  // At its own width nothing scrolls sideways.
  window.resize(kHistoryWindowSize);
  QApplication::processEvents();
  EXPECT_EQ(window.Scroll_Content->horizontalScrollBar()->maximum(), 0);
  window.resize(smallest);
  QApplication::processEvents();
  EXPECT_EQ(window.size(), smallest);
  EXPECT_TRUE(window.rect().contains(window.Button_Close->geometry()));
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
}

// The value axis holds its widest label whole, in the font in use: a
// Japanese font's "1.00 GB" is wider than the usual "888 MB".
TEST(TrafficBarsAxis, HoldsItsWidestLabel) {
  TTrafficBars bars;
  bars.setFont(QFont(QStringLiteral("VL PGothic"), 12));
  bars.SetBars({{QString(), {700'000'000, 200'000'000}}});
  ASSERT_EQ(bars.Scale(), 1'000'000'000);
  const QFontMetrics fm(bars.font());
  for (const std::int64_t at : {0, 500'000'000, 1'000'000'000})
    EXPECT_GE(bars.AxisWidth() - 8, fm.horizontalAdvance(Bytes(at))) << Bytes(at).toStdString();
}

// An exact step stays and one byte more moves to the next, with 1000 as the floor. Above 5 x 10^18
// the next step, 10^19, does not fit in 64 signed bits, so the largest value is its own scale.
TEST(TrafficBarsScale, OneTwoFive) {
  EXPECT_EQ(NiceScale(0), 1000);
  EXPECT_EQ(NiceScale(1000), 1000);
  EXPECT_EQ(NiceScale(1001), 2000);
  EXPECT_EQ(NiceScale(2'000'001), 5'000'000);
  EXPECT_EQ(NiceScale(5'000'001), 10'000'000);
  EXPECT_EQ(NiceScale(INT64_MAX), INT64_MAX);
}

}  // namespace
