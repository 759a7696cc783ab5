// SPDX-License-Identifier: MIT
#include "app/ZDMain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/TaskTrayIcon.h"
#include "app/tests/MeterFolder.h"
#include "appsview/AppWatch.h"
#include "appsview/AppsWindow.h"
#include "core/IniFile.h"
#include "historyview/HistoryKeeper.h"
#include "historyview/HistoryWindow.h"
#include "historyview/TrafficBars.h"
#include "ifmeter/ifmeter_fake.h"
#include "netwatch/StatsLibrary.h"
#include "options/FolderListBox.h"
#include "options/ZDOption.h"
#include "render/Graph.h"
#include "render/MeterFrame.h"
#include "ui/MessageBox.h"

namespace fs = std::filesystem;

namespace {

// An executable's folder of its own: the default skin and the four activity
// icons, as the build lays them out beside the program.
class MainWindow : public testing::Test, protected TMeterFolder {
 protected:
  void SetUp() override {
    // As the program starts: initialised, interface 0 selected and updated.
    ASSERT_TRUE(MakeMeterFolder({{"eth0", 100000000}, {"wlan0", 54000000}}));
    Ifmeter_SetIndex(0);
    Ifmeter_Update();
    IfmeterFake_ClearCalls();

    FOldPresenter = ZDMessageBox::SetPresenter(
        [this](QWidget*, ZDMessageBox::TKind kind, const QString& title, const QString& text) {
          if (kind == ZDMessageBox::TKind::Error && title == QStringLiteral("Zindrel"))
            Errors << text;
          else
            Errors << QStringLiteral("unexpected box: ") + title + QStringLiteral(": ") + text;
        });
  }

  void TearDown() override {
    ZDMessageBox::SetPresenter(FOldPresenter);
    Ifmeter_Finalize();
  }

  void WriteSettings(const std::string& text) const { std::ofstream(SettingsPath) << text; }
  TIniFile Settings() const { return TIniFile::Open(SettingsPath); }
  std::unique_ptr<TZDMainWindow> Make() const {
    return std::make_unique<TZDMainWindow>(TAppPaths{ExeDir, SettingsPath}, [this] { return Now; });
  }
  // Ticks one second apart: rates are the octets moved per tick.
  void Tick(TZDMainWindow& window) {
    Now += std::chrono::seconds(1);
    window.TimerTimer();
  }
  static std::string Calls() { return IfmeterFake_CallLog(); }

  QStringList Errors;
  std::chrono::nanoseconds Now{0};

 private:
  ZDMessageBox::TPresenter FOldPresenter;
};

TEST_F(MainWindow, StartsUpInTheLibraryOrder) {
  WriteSettings("[Main]\nAdapter=1\n");
  auto window = Make();
  // The configured interface for the three full-scale defaults, whatever
  // was selected before, and the configured one last (found by the name it
  // has, after reading the list's names; its name and address kept to know
  // it again after a list change).
  const std::string calls = Calls();
  EXPECT_EQ(calls.rfind("SetIndex(1), GetName, GetAddress, GetSpeed64, GetMTU, ", 0), 0u) << calls;
  const std::string last = ", SetIndex(1), GetName, GetAddress, GetSpeed64, GetMTU";
  ASSERT_GE(calls.size(), last.size());
  EXPECT_EQ(calls.substr(calls.size() - last.size()), last) << calls;
  EXPECT_EQ(calls.find("Initialize"), std::string::npos) << calls;
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
  // Nothing is sampled until the window shows.
  EXPECT_EQ(calls.find("Update"), std::string::npos) << calls;
  EXPECT_EQ(window->LastDirtyRect(), QRect());
}

// Link speeds past 32 bits of bits per second, through the whole way: the
// dialog's text, the full scale a first run stores (speed div 8, bytes per
// second) and the usage of 1 Gbit/s received against it.
struct TLinkCase {
  const char* Name;
  std::int64_t Speed;  // bits per second; 0 unknown
  const char* SpeedText;
  std::int64_t FullScale;
  std::int64_t UsageAt1Gbit;  // hundredths of a percent
  int SpinKbps;               // what the dialog's box shows
};

class MainWindowLinkSpeed : public MainWindow, public testing::WithParamInterface<TLinkCase> {};

TEST_P(MainWindowLinkSpeed, ShowsStoresAndScalesTheTrueSpeed) {
  const TLinkCase& c = GetParam();
  IfmeterFake_SetSpeed64(0, c.Speed);
  Ifmeter_Finalize();
  Ifmeter_Initialize();
  Ifmeter_SetIndex(0);
  Ifmeter_Update();
  auto window = Make();
  Tick(*window);
  IfmeterFake_SetCounters(0, 125'000'000, 0);
  Tick(*window);
  EXPECT_EQ(window->LastSample().UsageIn, c.UsageAt1Gbit);

  bool shown = false;
  QTimer::singleShot(0, [&] {
    TZDOptionWindow* dialog = OpenOptionWindow();
    ASSERT_NE(dialog, nullptr);
    shown = true;
    EXPECT_EQ(dialog->Label_MaxSpeed_Value->text().toStdString(), c.SpeedText);
    EXPECT_EQ(dialog->SpinEdit_MaxTransfer_In->value(), c.SpinKbps);
    EXPECT_EQ(dialog->CheckBox_MaxTransfer_InAuto->isChecked(), c.Speed == 0);
    dialog->reject();
  });
  window->MI_OptionClick();
  EXPECT_TRUE(shown);
  window.reset();
  EXPECT_EQ(Settings().ReadInt64("Main", "MaxTransfer_In", -1), c.FullScale);
  EXPECT_EQ(Settings().ReadInt64("Main", "MaxTransfer_Total", -1), c.FullScale);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, MainWindowLinkSpeed,
    testing::Values(TLinkCase{"Fast100Mbit", 100'000'000, "100000 Kbps (12500 KB/s)", 12'500'000,
                              100'000, 100'000},
                    TLinkCase{"Gigabit", 1'000'000'000, "1000000 Kbps (125000 KB/s)", 125'000'000,
                              10'000, 1'000'000},
                    TLinkCase{"Past32Bits2500Mbit", 2'500'000'000, "2500000 Kbps (312500 KB/s)",
                              312'500'000, 4000, 2'500'000},
                    TLinkCase{"Ten10Gbit", 10'000'000'000, "10000000 Kbps (1250000 KB/s)",
                              1'250'000'000, 1000, 10'000'000},
                    TLinkCase{"Past32BitsOfBytes25Gbit", 25'000'000'000,
                              "25000000 Kbps (3125000 KB/s)", 3'125'000'000, 400, 25'000'000},
                    TLinkCase{"Hundred100Gbit", 100'000'000'000, "100000000 Kbps (12500000 KB/s)",
                              12'500'000'000, 100, 100'000'000},
                    // Automatic, rounded in bits as the meter shows them: 1 Gbit/s is
                    // 100 % of a 1 Gbit/s scale, and the box shows that scale.
                    TLinkCase{"Unknown", 0, "不明", 0, 10'000, 1'000'000}),
    [](const testing::TestParamInfo<TLinkCase>& info) { return std::string(info.param.Name); });

TEST_F(MainWindow, FirstRunWritesEveryDefaultAtDestruction) {
  Make().reset();
  const TIniFile ini = Settings();
  EXPECT_EQ(ini.ReadInteger("Main", "Top", -1), 0);
  EXPECT_EQ(ini.ReadInteger("Main", "Left", -1), 0);
  EXPECT_EQ(ini.ReadInteger("Main", "Interval", -1), 1000);
  EXPECT_EQ(ini.ReadInteger("Main", "Alpha", -1), 200);
  EXPECT_EQ(ini.ReadString("Main", "FixPosition", ""), "0");
  EXPECT_EQ(ini.ReadString("Main", "StayOnTop", ""), "0");
  EXPECT_EQ(ini.ReadInteger("Main", "GraphType", -1), 0);
  EXPECT_EQ(ini.ReadString("Main", "SkinDirectory", ""), "default");
  EXPECT_EQ(ini.ReadInteger("Main", "Adapter", -1), 0);
  // 100,000,000 bits per second of interface 0, div 8.
  EXPECT_EQ(ini.ReadInteger("Main", "MaxTransfer_Total", -1), 12500000);
  EXPECT_EQ(ini.ReadInteger("Main", "MaxTransfer_In", -1), 12500000);
  EXPECT_EQ(ini.ReadInteger("Main", "MaxTransfer_Out", -1), 12500000);
  EXPECT_EQ(ini.ReadString("Main", "UnitBps", ""), "1");
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(MainWindow, AppliesAndWritesBackTheValuesRead) {
  WriteSettings(
      "[Main]\nTop=40\nLeft=30\nInterval=50\nAlpha=300\nFixPosition=2\nStayOnTop=1\n"
      "GraphType=257\nAdapter=5\nMaxTransfer_Total=1000\nUnitBps=0\n; kept\nExtra=x\n");
  auto window = Make();
  EXPECT_EQ(window->pos(), QPoint(30, 40));
  // Below 100 ms runs at 100 and is written back so.
  EXPECT_EQ(window->Timer()->interval(), 100);
  EXPECT_NEAR(window->windowOpacity(), 44 / 255.0, 0.01);
  EXPECT_TRUE(window->FixPosition());
  EXPECT_TRUE(window->StayOnTop());
  window.reset();

  const TIniFile ini = Settings();
  EXPECT_EQ(ini.ReadInteger("Main", "Interval", -1), 100);
  EXPECT_EQ(ini.ReadInteger("Main", "Alpha", -1), 44);
  EXPECT_EQ(ini.ReadString("Main", "FixPosition", ""), "1");
  EXPECT_EQ(ini.ReadInteger("Main", "GraphType", -1), 1);
  // An interface beyond the list is kept as it was.
  EXPECT_EQ(ini.ReadInteger("Main", "Adapter", -1), 5);
  EXPECT_EQ(ini.ReadInteger("Main", "MaxTransfer_Total", -1), 1000);
  EXPECT_EQ(ini.ReadString("Main", "UnitBps", ""), "0");
  EXPECT_EQ(ini.ReadString("Main", "Extra", ""), "x");
  EXPECT_NE(ini.Text().find("; kept"), std::string::npos);
}

TEST_F(MainWindow, TakesTheSkinsSize) {
  auto window = Make();
  const TIniFile skin = TIniFile::Open(ExeDir + "/skin/default/skin.ini");
  EXPECT_EQ(window->size(),
            QSize(skin.ReadInteger("Window", "Width", 0), skin.ReadInteger("Window", "Height", 0)));
}

TEST_F(MainWindow, ASkinThatFailsLeavesInterfaceZeroSelected) {
  WriteSettings("[Main]\nSkinDirectory=missing\nAdapter=1\n");
  auto window = Make();
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains(QStringLiteral("missing"))) << Errors[0].toStdString();
  // The full scales' defaults were of the configured interface.
  const std::string described = "SetIndex(1), GetName, GetAddress, GetSpeed64, GetMTU";
  EXPECT_EQ(Calls(), described + ", " + described + ", " + described);
  // The form's design size stays.
  EXPECT_EQ(window->size(), QSize(126, 29));
  // The meter still runs (an empty frame) and the settings still go back.
  Tick(*window);
  window.reset();
  EXPECT_EQ(Settings().ReadString("Main", "SkinDirectory", ""), "missing");
  EXPECT_EQ(Settings().ReadInteger("Main", "Adapter", -1), 1);
}

TEST_F(MainWindow, FailingIconsAreReportedAndTheSettingsStillRoundTrip) {
  fs::remove(ExeDir + "/images/in.ico");
  std::ofstream(ExeDir + "/images/out.ico") << "not an icon";
  WriteSettings("[Main]\nAlpha=100\nInterval=500\nSkinDirectory=default\nMaxTransfer_In=777\n");
  auto window = Make();
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains(QStringLiteral("in.ico")));
  EXPECT_TRUE(Errors[0].contains(QStringLiteral("out.ico")));
  EXPECT_FALSE(Errors[0].contains(QStringLiteral("idle.ico")));
  // Start-up went on: the skin loaded and the configured interface was chosen.
  EXPECT_NE(window->size(), QSize(126, 29));
  const std::string described = "SetIndex(0), GetName, GetAddress, GetSpeed64, GetMTU";
  EXPECT_EQ(Calls(), described + ", " + described + ", " + described + ", " + described);
  Tick(*window);
  window.reset();
  const TIniFile ini = Settings();
  EXPECT_EQ(ini.ReadInteger("Main", "Alpha", -1), 100);
  EXPECT_EQ(ini.ReadInteger("Main", "Interval", -1), 500);
  EXPECT_EQ(ini.ReadInteger("Main", "MaxTransfer_In", -1), 777);
}

TEST_F(MainWindow, FlagSettersSetCheckMarksCursorAndStayOnTop) {
  auto window = Make();
  window->SetFixPosition(true);
  EXPECT_TRUE(window->MI_FixPosition->isChecked());
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  window->SetFixPosition(false);
  EXPECT_FALSE(window->MI_FixPosition->isChecked());
  EXPECT_EQ(window->cursor().shape(), Qt::SizeAllCursor);

  window->SetStayOnTop(true);
  EXPECT_TRUE(window->MI_StayOnTop->isChecked());
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  window->SetStayOnTop(false);
  EXPECT_FALSE(window->MI_StayOnTop->isChecked());
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Still a frameless tool window.
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window->windowType(), Qt::Tool);
}

TEST_F(MainWindow, SetStayOnTopRecreatesTheTrayIconEvenForTheSameValue) {
  auto window = Make();
  Tick(*window);  // the tray now shows an activity image
  QPointer<TTaskTrayIcon> old = window->TrayIcon();
  window->SetStayOnTop(window->StayOnTop());
  EXPECT_TRUE(old.isNull());
  TTaskTrayIcon* tray = window->TrayIcon();
  ASSERT_NE(tray, nullptr);
  EXPECT_TRUE(tray->Added());
  // The new one shows the program's icon until the next tick, and the
  // figures of the last one (they are set again only when they change).
  EXPECT_EQ(tray->Icon().cacheKey(), QApplication::windowIcon().cacheKey());
  EXPECT_EQ(tray->Tip(), QStringLiteral("Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps"));
  EXPECT_EQ(tray->RMenu(), window->PopupMenu());
  EXPECT_EQ(tray->LMenu(), nullptr);
}

TEST_F(MainWindow, MenuHasItsItemsInOrder) {
  auto window = Make();
  const QList<QAction*> items = window->PopupMenu()->actions();
  const QStringList captions = {QString::fromUtf8("常に手前に表示(&A)"),
                                QString::fromUtf8("位置を固定する(&F)"),
                                QString::fromUtf8("拡大(&Z)"),
                                QString::fromUtf8("ログイン時に起動(&L)"),
                                QString(),
                                QString::fromUtf8("オプション(&O)..."),
                                QString::fromUtf8("通信量の履歴(&H)..."),
                                QString::fromUtf8("通信中のアプリ(&A)..."),
                                QString(),
                                QString::fromUtf8("バージョン(&V)..."),
                                QString(),
                                QString::fromUtf8("表示(&R)"),
                                QString::fromUtf8("最小化(&N)"),
                                QString(),
                                QString::fromUtf8("終了(&X)")};
  ASSERT_EQ(items.size(), captions.size());
  for (qsizetype i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i]->isSeparator(), captions[i].isEmpty()) << i;
    if (!captions[i].isEmpty()) {
      EXPECT_EQ(items[i]->text(), captions[i]) << i;
    }
  }
  EXPECT_FALSE(window->MI_Show->isVisible());
  EXPECT_TRUE(window->MI_Minimize->isVisible());
  EXPECT_EQ(items[2]->menu(), window->MI_Zoom);
  QStringList zooms;
  for (QAction* item : window->MI_Zoom->actions()) zooms << item->text();
  EXPECT_EQ(zooms, (QStringList{QString::fromUtf8("100 %(&1)"), QString::fromUtf8("200 %(&2)"),
                                QString::fromUtf8("300 %(&3)"), QString::fromUtf8("400 %(&4)")}));
}

TEST_F(MainWindow, MenuCommandsToggleTheFlagsOnce) {
  auto window = Make();
  window->MI_FixPosition->trigger();
  EXPECT_TRUE(window->FixPosition());
  EXPECT_TRUE(window->MI_FixPosition->isChecked());
  window->MI_StayOnTop->trigger();
  EXPECT_TRUE(window->StayOnTop());
  EXPECT_TRUE(window->MI_StayOnTop->isChecked());
  window->MI_StayOnTop->trigger();
  EXPECT_FALSE(window->StayOnTop());
}

TEST_F(MainWindow, MinimiseHidesToTheTrayAndShowComesBackInPlace) {
  WriteSettings("[Main]\nTop=50\nLeft=60\n");
  auto window = Make();
  window->show();
  window->MI_MinimizeClick();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->MI_Show->isVisible());
  EXPECT_FALSE(window->MI_Minimize->isVisible());
  // The meter keeps sampling while hidden.
  IfmeterFake_ClearCalls();
  Tick(*window);
  EXPECT_EQ(IfmeterFake_CallCount("Ifmeter_Update"), 1);

  window->MI_ShowClick();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->pos(), QPoint(60, 50));
  EXPECT_FALSE(window->MI_Show->isVisible());
  EXPECT_TRUE(window->MI_Minimize->isVisible());
}

TEST_F(MainWindow, ExitClosesAndTheSettingsAreWrittenOnce) {
  auto window = Make();
  window->show();
  QSignalSpy closed(window.get(), &TZDMainWindow::Closed);
  window->MI_Exit->trigger();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindow, TheTrayGetsANewImageOnlyWhenTheActivityChanges) {
  auto window = Make();
  TTaskTrayIcon* tray = window->TrayIcon();
  const int before = tray->Requests().IconSets;
  // Ten idle ticks: the idle image once, on the first.
  for (int i = 0; i < 10; ++i) Tick(*window);
  EXPECT_EQ(tray->Requests().IconSets, before + 1);
  const qint64 idle = tray->Icon().cacheKey();
  EXPECT_NE(idle, QApplication::windowIcon().cacheKey());

  // Traffic both ways: one change; the same again: none.
  IfmeterFake_SetCounters(0, 1000, 1000);
  Tick(*window);
  IfmeterFake_SetCounters(0, 2000, 2000);
  Tick(*window);
  EXPECT_EQ(tray->Requests().IconSets, before + 2);
  // Incoming only: another image.
  IfmeterFake_SetCounters(0, 3000, 2000);
  Tick(*window);
  EXPECT_EQ(tray->Requests().IconSets, before + 3);
  EXPECT_NE(tray->Icon().cacheKey(), idle);
  EXPECT_EQ(tray->Requests().Delete, 0);
}

TEST_F(MainWindow, TheTrayTipTellsTheFiguresAndIsSetOnlyWhenItsTextChanges) {
  auto window = Make();
  TTaskTrayIcon* tray = window->TrayIcon();
  EXPECT_EQ(tray->Tip(), QStringLiteral("Zindrel"));
  Tick(*window);  // the first sample: no traffic yet
  EXPECT_EQ(tray->Tip(), QStringLiteral("Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps"));

  // 12.34 Mbps in and 1.02 Mbps out over one second.
  IfmeterFake_SetCounters(0, 1'542'500, 127'500);
  Tick(*window);
  EXPECT_EQ(tray->Tip(), QStringLiteral("Zindrel — eth0 ↓ 12.34 Mbps ↑ 1.02 Mbps"));
  const int sets = tray->Requests().TipSets;
  const int modifies = tray->Requests().Modify;
  // The same figures, and figures that read the same: nothing is set.
  IfmeterFake_SetCounters(0, 2 * 1'542'500, 2 * 127'500);
  Tick(*window);
  IfmeterFake_SetCounters(0, 3 * 1'542'500 + 9, 3 * 127'500 + 3);
  Tick(*window);
  EXPECT_EQ(tray->Requests().TipSets, sets);
  EXPECT_EQ(tray->Requests().Modify, modifies);

  // A new tray icon (stay on top) keeps the figures.
  window->MI_StayOnTopClick();
  EXPECT_EQ(window->TrayIcon()->Tip(), QStringLiteral("Zindrel — eth0 ↓ 12.34 Mbps ↑ 1.02 Mbps"));
}

TEST_F(MainWindow, TheTrayTipFollowsTheUnitAndKeepsItsFirst63Bytes) {
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("無線接続網", nullptr, 100000000, 1500);  // 15 bytes
  Ifmeter_Initialize();
  WriteSettings("[Main]\nUnitBps=0\n");
  auto window = Make();
  Tick(*window);
  IfmeterFake_SetCounters(0, 1'540'000, 2'000);
  Tick(*window);
  EXPECT_EQ(window->TrayIcon()->Tip(),
            QStringLiteral("Zindrel — 無線接続網 ↓ 1.54 MB/s ↑ 2.00 KB/s"));
  // A petabyte a second each way makes 67 bytes: the tray keeps 63.
  IfmeterFake_SetCounters(0, 1'540'000 + 1'000'000'000'000'000, 2'000 + 1'000'000'000'000'000);
  Tick(*window);
  const QByteArray full =
      QStringLiteral("Zindrel — 無線接続網 ↓ 1000000.00 GB/s ↑ 1000000.00 GB/s").toUtf8();
  EXPECT_EQ(window->TrayIcon()->Tip().toUtf8(), full.left(63));
}

TEST_F(MainWindow, ShowingSamplesOnceAndPaintsDoNot) {
  auto window = Make();
  window->show();
  EXPECT_EQ(IfmeterFake_CallCount("Ifmeter_Update"), 1);  // the show's tick
  IfmeterFake_ClearCalls();
  window->repaint();
  window->update();
  QApplication::processEvents();
  window->hide();
  window->show();
  QApplication::processEvents();
  EXPECT_EQ(IfmeterFake_CallCount("Ifmeter_Update"), 0);
}

TEST_F(MainWindow, AnUnchangedFrameRepaintsNothingAndTheDirtyBoxIsZoomed) {
  for (int zoom : {1, 2, 3}) {
    SCOPED_TRACE(zoom);
    WriteSettings("[Main]\nZoom=" + std::to_string(zoom) + "\n");
    IfmeterFake_SetCounters(0, 0, 0);
    auto window = Make();
    Tick(*window);
    EXPECT_EQ(window->LastDirtyRect(), window->rect());  // the first frame, whole
    // An idle link with empty graphs draws the same frame again.
    Tick(*window);
    EXPECT_TRUE(window->LastDirtyRect().isEmpty());
    // Traffic changes part of the frame, never more than the window.
    IfmeterFake_SetCounters(0, 5000000, 0);
    Tick(*window);
    // The box is exactly the pixels that changed, over several steps of
    // traffic that moves the numbers and the graphs, each as zoom x zoom.
    for (std::int64_t in : {10000000, 10000001, 90000000, 90000000, 95000000}) {
      const TBitmap before = window->Frame().FBuffer;
      IfmeterFake_SetCounters(0, in, in / 3);
      Tick(*window);
      const TBitmap& after = window->Frame().FBuffer;
      QRect changed;
      for (std::int32_t y = 0; y < after.Height(); ++y)
        for (std::int32_t x = 0; x < after.Width(); ++x)
          if (after.Pixel(x, y) != before.Pixel(x, y)) changed |= QRect(x, y, 1, 1);
      const QRect zoomed(changed.topLeft() * zoom, changed.size() * zoom);
      EXPECT_EQ(window->LastDirtyRect(), zoomed) << "at " << in;
      EXPECT_TRUE(window->rect().contains(window->LastDirtyRect()));
    }
    EXPECT_FALSE(window->LastDirtyRect().isEmpty());
  }
}

TEST_F(MainWindow, ZoomScalesTheWindowAndItsPixelsAndIsSaved) {
  WriteSettings("[Main]\nTop=40\nLeft=30\n");
  auto window = Make();
  const QSize skin = window->size();
  // No Zoom key: 1, and nothing written for it.
  EXPECT_EQ(window->Zoom(), 1);
  EXPECT_TRUE(window->MI_ZoomItems->actions()[0]->isChecked());

  window->MI_ZoomItems->actions()[2]->trigger();  // 300 %
  EXPECT_EQ(window->Zoom(), 3);
  EXPECT_EQ(window->size(), skin * 3);
  EXPECT_EQ(window->pos(), QPoint(30, 40));
  EXPECT_TRUE(window->MI_ZoomItems->actions()[2]->isChecked());
  Tick(*window);
  IfmeterFake_SetCounters(0, 5000000, 300000);
  Tick(*window);
  // Each skin pixel is a 3 x 3 block of the same colour.
  const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const TBitmap& frame = window->Frame().FBuffer;
  ASSERT_EQ(shown.size(), QSize(frame.Width(), frame.Height()) * 3);
  int wrong = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      wrong += shown.pixel(x, y) != (frame.Pixel(x / 3, y / 3) | 0xFF000000u);
  EXPECT_EQ(wrong, 0);

  window.reset();
  EXPECT_EQ(Settings().ReadInteger("Main", "Zoom", -1), 3);
}

// A compositor may give the window more room than the skin asks for (11
// rows more under one tiling compositor): the frame's edge is drawn out
// over the rest, and the next frame repaints the whole window through Qt,
// not only the frame's changed pixels past it.
TEST_F(MainWindow, AWindowLargerThanTheFrameIsPaintedWhole) {
  for (int zoom : {1, 2}) {
    for (const QSize more : {QSize(0, 11), QSize(5, 11)}) {
      SCOPED_TRACE(testing::Message()
                   << "zoom " << zoom << ", " << more.width() << " x " << more.height() << " more");
      WriteSettings("[Main]\nZoom=" + std::to_string(zoom) + "\n");
      IfmeterFake_SetCounters(0, 0, 0);
      auto window = Make();
      window->show();
      Tick(*window);
      IfmeterFake_SetCounters(0, 5000000, 300000);
      Tick(*window);
      const TBitmap& frame = window->Frame().FBuffer;
      const QSize skin(frame.Width(), frame.Height());
      window->setFixedSize(skin * zoom + more);
      QApplication::processEvents();
      IfmeterFake_SetCounters(0, 9000000, 700000);
      Tick(*window);
      EXPECT_EQ(window->LastDirtyRect(), window->rect());

      const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(shown.size(), skin * zoom + more);
      // Each window pixel shows the skin pixel under it, the nearest edge
      // pixel beyond the frame.
      int wrong = 0;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
          const TPixel want = frame.Pixel(std::min(x / zoom, skin.width() - 1),
                                          std::min(y / zoom, skin.height() - 1));
          wrong += shown.pixel(x, y) != (want | 0xFF000000u);
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(MainWindow, ZoomSettingsOutOfRangeAndTheDefault) {
  WriteSettings("[Main]\nZoom=9\n");
  EXPECT_EQ(Make()->Zoom(), 4);
  EXPECT_EQ(Settings().ReadInteger("Main", "Zoom", -1), 4);
  WriteSettings("[Main]\nZoom=-2\n");
  EXPECT_EQ(Make()->Zoom(), 1);
  // The default writes no Zoom of its own.
  EXPECT_EQ(Settings().ReadString("Main", "Zoom", "none"), "-2");
  std::filesystem::remove(SettingsPath);
  Make().reset();
  EXPECT_EQ(Settings().ReadString("Main", "Zoom", "none"), "none");
}

TEST_F(MainWindow, TheOptionsDialogChangesTheZoomOnlyWhenTheUserPicksOne) {
  auto window = Make();
  QTimer::singleShot(0, [] {
    TZDOptionWindow* dialog = OpenOptionWindow();
    EXPECT_EQ(dialog->ComboBox_Zoom->currentIndex(), 0);
    dialog->Button_OK->click();
  });
  window->MI_OptionClick();
  window.reset();
  EXPECT_EQ(Settings().ReadString("Main", "Zoom", "none"), "none");

  window = Make();
  QTimer::singleShot(0, [] {
    TZDOptionWindow* dialog = OpenOptionWindow();
    dialog->ComboBox_Zoom->setCurrentIndex(1);
    emit dialog->ComboBox_Zoom->activated(1);
    dialog->Button_OK->click();
  });
  const QSize before = window->size();
  window->MI_OptionClick();
  EXPECT_EQ(window->Zoom(), 2);
  EXPECT_EQ(window->size(), before * 2);
}

TEST_F(MainWindow, LeftDragMovesUnlessFixedAndOtherButtonsDoNothing) {
  auto window = Make();
  window->show();
  const QPoint start = window->pos();
  auto send = [&](QEvent::Type type, Qt::MouseButton button, QPoint local) {
    QMouseEvent event(type, QPointF(local), QPointF(window->mapToGlobal(local)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &event);
  };
  auto drag = [&](Qt::MouseButton button) {
    send(QEvent::MouseButtonPress, button, QPoint(5, 5));
    send(QEvent::MouseMove, button, QPoint(25, 15));
    send(QEvent::MouseButtonRelease, button, QPoint(25, 15));
  };

  drag(Qt::MiddleButton);
  EXPECT_EQ(window->pos(), start);
  window->SetFixPosition(true);
  drag(Qt::LeftButton);
  EXPECT_EQ(window->pos(), start);
  window->SetFixPosition(false);
  drag(Qt::LeftButton);
  EXPECT_EQ(window->pos(), start + QPoint(20, 10));
}

TEST_F(MainWindow, CancelledOptionsStillReselectTheInterfaceAndReloadTheSkin) {
  WriteSettings("[Main]\nAdapter=1\nInterval=150\nGraphType=1\n");
  auto window = Make();
  TMeterSkin freshSkin;
  TMeterFrame fresh;
  LoadMeterSkin(freshSkin, fresh, TSkinFolder(ExeDir + "/skin/default"));
  // Traffic on interface 1 (half its full scale) draws bars into the graphs.
  Tick(*window);
  IfmeterFake_SetCounters(1, 6250000, 6250000);
  Tick(*window);
  ASSERT_FALSE(window->Frame().FGraphTotal == fresh.FGraphTotal);

  bool secondReturned = false;
  QTimer::singleShot(0, [&] {
    // A second options command while the dialog is open only raises it.
    window->MI_OptionClick();
    secondReturned = true;
    ASSERT_NE(OpenOptionWindow(), nullptr);
    OpenOptionWindow()->reject();
  });
  IfmeterFake_ClearCalls();
  window->MI_OptionClick();
  EXPECT_TRUE(secondReturned);
  EXPECT_EQ(OpenOptionWindow(), nullptr);
  // The configured interface again, with no update; then the skin reloads.
  const std::string calls = Calls();
  EXPECT_EQ(calls.substr(calls.rfind(", SetIndex")),
            ", SetIndex(1), GetName, GetAddress, GetSpeed64, GetMTU");
  EXPECT_TRUE(window->Frame().FGraphTotal == fresh.FGraphTotal);
  EXPECT_EQ(window->Timer()->interval(), 150);
  window.reset();
  EXPECT_EQ(Settings().ReadInteger("Main", "GraphType", -1), 1);
  EXPECT_EQ(Settings().ReadInteger("Main", "Interval", -1), 150);
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}

// GraphType 7 from the file shows the flame style in the dialog: Cancel keeps
// 7, OK stores 1. A skin that fails to load after OK is reported and
// everything else the dialog returned stays applied.
TEST_F(MainWindow, OptionsApplyWhateverTheSkinReloadDoes) {
  fs::create_directories(ExeDir + "/skin/broken");
  WriteSettings("[Main]\nAdapter=1\nGraphType=7\nAlpha=200\n");
  auto window = Make();

  QTimer::singleShot(0, [] { OpenOptionWindow()->reject(); });
  window->MI_OptionClick();
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(window->Frame().FGraphType, 7);

  QTimer::singleShot(0, [] {
    TZDOptionWindow* dialog = OpenOptionWindow();
    dialog->TrackBar_Alpha->setValue(100);
    dialog->FolderListBox()->SelectFolder("broken");
    dialog->Button_OK->click();
  });
  IfmeterFake_ClearCalls();
  window->MI_Option->trigger();  // the menu's path: the load error reaches the box
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_EQ(Errors[0].toStdString(), "ファイル " + ExeDir + "/skin/broken/ は開けません");
  EXPECT_DOUBLE_EQ(window->windowOpacity(), 100 / 255.0);
  EXPECT_EQ(window->Frame().FGraphType, 1);
  const std::string calls = Calls();
  EXPECT_EQ(calls.substr(calls.rfind(", SetIndex")),
            ", SetIndex(1), GetName, GetAddress, GetSpeed64, GetMTU");
  window.reset();
  EXPECT_EQ(Settings().ReadInteger("Main", "GraphType", -1), 1);
  EXPECT_EQ(Settings().ReadInteger("Main", "Alpha", -1), 100);
  EXPECT_EQ(Settings().ReadString("Main", "SkinDirectory", ""), "broken");
}

TEST_F(MainWindow, ATerminationSignalSavesOnceAndCloses) {
  WriteSettings("[Main]\nAlpha=120\n");
  auto window = Make();
  QSignalSpy closed(window.get(), &TZDMainWindow::Closed);
  window->EndBySignal();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(Settings().ReadInteger("Main", "Alpha", -1), 120);
  EXPECT_EQ(Settings().ReadInteger("Main", "Interval", -1), 1000);
  // The destruction that follows leaves the file alone.
  WriteSettings("[Main]\nAlpha=7\n");
  window.reset();
  EXPECT_EQ(Settings().ReadInteger("Main", "Alpha", -1), 7);
}

TEST_F(MainWindow, AnEndOfSessionSavesAndTheWindowGoesOn) {
  auto window = Make();
  window->WMEndSession();
  EXPECT_EQ(Settings().ReadInteger("Main", "Left", -1), 0);
  window->move(33, 44);
  Tick(*window);
  window.reset();
  EXPECT_EQ(Settings().ReadInteger("Main", "Left", -1), 33);
  EXPECT_EQ(Settings().ReadInteger("Main", "Top", -1), 44);
}

// The user's Exit may show a failed save in a box; every other end tells it
// on stderr and goes on ending, with no box to wait for.
TEST_F(MainWindow, AFailedSaveIsShownAtExitAndToldOnStderrAtEveryOtherEnd) {
  // A file where the settings' folder should be: no one can make that folder.
  std::ofstream(ExeDir + "/blocker") << "x";
  const std::string badPath = ExeDir + "/blocker/zindrel/Zindrel.ini";
  const std::string message = "ファイル " + badPath + " に書き込めません";
  const std::vector<std::pair<const char*, std::function<void(TZDMainWindow&)>>> ends = {
      {"exit", [](TZDMainWindow& w) { w.MI_Exit->trigger(); }},
      {"signal", [](TZDMainWindow& w) { w.EndBySignal(); }},
      {"session", [](TZDMainWindow& w) { w.WMEndSession(); }},
      {"destruction", [](TZDMainWindow&) {}}};
  for (const auto& [name, end] : ends) {
    Errors.clear();
    auto window = std::make_unique<TZDMainWindow>(TAppPaths{ExeDir, badPath});
    testing::internal::CaptureStderr();
    end(*window);
    window.reset();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    if (std::string(name) == "exit") {
      ASSERT_EQ(Errors.size(), 1) << name;
      EXPECT_EQ(Errors[0].toStdString(), message);
      EXPECT_EQ(stderrText, "") << "Exit saves once";
    } else {
      EXPECT_TRUE(Errors.isEmpty()) << name << ": " << Errors.join('|').toStdString();
      EXPECT_NE(stderrText.find("settings not saved: " + message), std::string::npos)
          << name << ": " << stderrText;
    }
  }
}

// A settings file that is there but cannot be read at start (here a FIFO,
// which root cannot read either) is said once and never written in that
// run, also when it has become readable by the end.
TEST_F(MainWindow, SettingsUnreadableAtStartAreNeverWrittenBack) {
  ASSERT_EQ(::mkfifo(SettingsPath.c_str(), 0600), 0);
  auto window = Make();
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains(QString::fromStdString(SettingsPath))) << Errors[0].toStdString();
  EXPECT_EQ(window->pos(), QPoint(0, 0));  // the defaults

  fs::remove(SettingsPath);
  const std::string users = "[Main]\nLeft=300\nTop=200\nSkinDirectory=mine\n";
  WriteSettings(users);
  window->move(5, 6);
  testing::internal::CaptureStderr();
  window->WMEndSession();
  window->MI_Exit->trigger();
  window.reset();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Errors.size(), 1) << Errors.join('|').toStdString();
  std::ifstream in(SettingsPath);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), users);
}

// No file at start (a home mounted late, say): a file that appears before
// the first save is the user's and is left alone; once this run has
// written the file, later saves replace it as usual.
TEST_F(MainWindow, ASettingsFileThatAppearedDuringTheRunIsNotReplaced) {
  auto window = Make();
  const std::string users = "[Main]\nLeft=300\nSkinDirectory=mine\n";
  WriteSettings(users);
  testing::internal::CaptureStderr();
  window.reset();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("appeared after start"), std::string::npos);
  std::ifstream in(SettingsPath);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), users);

  fs::remove(SettingsPath);
  window = Make();
  window->WMEndSession();
  window->move(21, 22);
  window.reset();
  EXPECT_EQ(Settings().ReadInteger("Main", "Left", -1), 21);
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// A settings file that links to a file not made yet (--config conf/link.ini,
// or Zindrel.ini beside the program): the file is made where the link
// points and the link stays; a target that appears during a run is the
// user's and is left alone.
TEST_F(MainWindow, ALinkToASettingsFileNotMadeYetIsWrittenThrough) {
  const std::string link = ExeDir + "/conf/link.ini";
  const std::string real = ExeDir + "/conf/real.ini";
  fs::create_directory(ExeDir + "/conf");
  fs::create_symlink("real.ini", link);
  auto window = std::make_unique<TZDMainWindow>(TAppPaths{ExeDir, link});
  window->move(33, 44);
  testing::internal::CaptureStderr();
  window.reset();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("not saved"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(TIniFile::Open(real).ReadInteger("Main", "Left", -1), 33);

  fs::remove(real);
  window = std::make_unique<TZDMainWindow>(TAppPaths{ExeDir, link});
  const std::string users = "[Main]\nLeft=300\n";
  std::ofstream(real) << users;
  testing::internal::CaptureStderr();
  window.reset();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("appeared after start"), std::string::npos);
  std::ifstream in(real);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), users);
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// At start the icon is made once, whatever StayOnTop says: a second icon
// leaves the tray and docks again while the user may already reach for it.
TEST_F(MainWindow, TheTrayIconIsMadeOnceAtStart) {
  for (const char* onTop : {"0", "1"}) {
    SCOPED_TRACE(onTop);
    WriteSettings(std::string("[Main]\nStayOnTop=") + onTop + "\n");
    // A tray icon announces itself as the parent of its first child, made
    // in its constructor (when its own type is already known).
    struct TIconWatch : QObject {
      std::set<const QObject*> Icons;
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded && qobject_cast<TTaskTrayIcon*>(watched) != nullptr)
          Icons.insert(watched);
        return false;
      }
    } watch;
    qApp->installEventFilter(&watch);
    auto window = Make();
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(watch.Icons.size(), 1u);
    EXPECT_EQ(window->StayOnTop(), onTop[0] == '1');
    EXPECT_EQ(window->TrayIcon()->Requests().Delete, 0);
  }
}

// Re-creating the tray icon never leaves the window without one, not even
// while the re-shown window ticks.
TEST_F(MainWindow, TheTrayIconIsThereWheneverTheWindowIsShown) {
  auto window = Make();
  window->show();
  struct TShowWatch : QObject {
    TZDMainWindow* Window = nullptr;
    int Shows = 0;
    int WithoutTray = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Show) {
        ++Shows;
        if (Window->TrayIcon() == nullptr) ++WithoutTray;
      }
      return false;
    }
  } watch;
  watch.Window = window.get();
  window->installEventFilter(&watch);
  window->SetStayOnTop(true);
  window->SetStayOnTop(false);
  EXPECT_EQ(watch.Shows, 2);
  EXPECT_EQ(watch.WithoutTray, 0);
}

// The settings' folder cannot be made (a file stands in its way): the
// history says so once at start, naming its file, on stderr (and in the
// tray) with no box to wait for, and the meter runs on.
TEST_F(MainWindow, AHistoryThatCannotBeMadeIsToldOnceAtStart) {
  std::ofstream(ExeDir + "/blocker") << "x";
  testing::internal::CaptureStderr();
  auto window =
      std::make_unique<TZDMainWindow>(TAppPaths{ExeDir, ExeDir + "/blocker/zindrel/Zindrel.ini"});
  Tick(*window);
  Tick(*window);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("/blocker/zindrel/Zindrel-history.sqlite3"), std::string::npos) << told;
  EXPECT_EQ(told.find("Zindrel-history"), told.rfind("Zindrel-history")) << "told once: " << told;
  EXPECT_TRUE(Errors.isEmpty()) << "no box: " << Errors.join('|').toStdString();
  // Asked for, the history tells it in a box.
  window->MI_History->trigger();
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains(QStringLiteral("/blocker/zindrel/Zindrel-history.sqlite3")));
  EXPECT_EQ(window->HistoryWindow(), nullptr);
  EXPECT_FALSE(window->TrayIcon()->Tip().contains(QStringLiteral("今日")))
      << window->TrayIcon()->Tip().toStdString();
}

}  // namespace

namespace {

// The history item sits below the options; it opens one window, which the
// next command brings back, read afresh, with what the ticks recorded.
TEST_F(MainWindow, TheHistoryItemOpensOneHistoryWindow) {
  auto window = Make();
  const auto actions = window->PopupMenu()->actions();
  const int at = static_cast<int>(actions.indexOf(window->MI_History));
  ASSERT_GT(at, 0);
  EXPECT_EQ(actions[at - 1], window->MI_Option);
  EXPECT_EQ(window->MI_History->text(), QStringLiteral("通信量の履歴(&H)..."));
  EXPECT_TRUE(window->MI_History->isEnabled());

  Tick(*window);
  IfmeterFake_SetCounters(0, 4000, 500);
  Tick(*window);
  window->MI_History->trigger();
  THistoryWindow* history = window->HistoryWindow();
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(history->isVisible());
  // It shows the file at once and again when the flush it asked for is in.
  ASSERT_TRUE(window->History()->FlushAndWait());
  EXPECT_EQ(history->Chart_Days->Bars().size(), 30u);
  EXPECT_EQ(history->Summary().Today, (TTrafficTotals{4000, 500}));
  window->MI_History->trigger();
  EXPECT_EQ(window->HistoryWindow(), history);
  EXPECT_TRUE(fs::exists(ExeDir + "/Zindrel-history.sqlite3"));
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}

// The applications' item below the history's: one window, whose watch runs
// while it is shown and stops when it closes (recording is off at first).
TEST_F(MainWindow, TheAppsItemOpensOneWindowThatRunsTheWatchWhileShown) {
  auto window = Make();
  const auto actions = window->PopupMenu()->actions();
  const int at = static_cast<int>(actions.indexOf(window->MI_Apps));
  ASSERT_GT(at, 0);
  EXPECT_EQ(actions[at - 1], window->MI_History);
  EXPECT_FALSE(window->AppWatch()->Running());

  window->MI_Apps->trigger();
  TAppsWindow* apps = window->AppsWindow();
  ASSERT_NE(apps, nullptr);
  EXPECT_TRUE(apps->isVisible());
  EXPECT_TRUE(window->AppWatch()->Running());
  const int rows = apps->ListView_Apps->topLevelItemCount();
  ASSERT_GE(rows, 1);
  EXPECT_EQ(apps->ListView_Apps->topLevelItem(rows - 1)->text(TAppsWindow::kName),
            QStringLiteral("その他"));
  window->MI_Apps->trigger();
  EXPECT_EQ(window->AppsWindow(), apps);
  apps->close();
  EXPECT_FALSE(window->AppWatch()->Running());
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}

// Runs the event loop until the network watch's settle timer has fired.
void WaitForNetworkSettle(TZDMainWindow& window) {
  QSignalSpy settled(window.NetworkSettleTimer(), &QTimer::timeout);
  ASSERT_TRUE(settled.wait(2000));
}

TEST_F(MainWindow, AnOlderFilesIndexIsSavedAsTheInterfacesName) {
  WriteSettings("[Main]\nAdapter=1\n");
  Make().reset();
  EXPECT_EQ(Settings().ReadString("Main", "AdapterName", "?"), "wlan0");
  EXPECT_EQ(Settings().ReadInteger("Main", "Adapter", -1), 1);
}

TEST_F(MainWindow, NamedInterfaceIsFollowedThroughListChanges) {
  WriteSettings(
      "[Main]\nAdapter=1\nAdapterName=wlan0\nMaxTransfer_Total=1000\n"
      "MaxTransfer_In=1000\nMaxTransfer_Out=1000\n");
  auto window = Make();
  ASSERT_EQ(window->SelectedAdapter(), 1);

  // wlan0 now carries the default route: listed first. A burst of changes
  // is taken as one, after the settle time.
  IfmeterFake_Reset();
  const std::int32_t wlan0 = IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  IfmeterFake_AddInterface("eth0", nullptr, 100000000, 1500);
  IfmeterFake_SetCounters(wlan0, 5000, 5000);
  window->NetworkChanged();
  window->NetworkChanged();
  EXPECT_EQ(IfmeterFake_CallCount("Ifmeter_Initialize"), 0);  // not before the settle time
  WaitForNetworkSettle(*window);
  EXPECT_EQ(IfmeterFake_CallCount("Ifmeter_Initialize"), 1);
  EXPECT_EQ(window->SelectedAdapter(), 0);
  EXPECT_EQ(StatsLibrary::Describe(0).Name, "wlan0");
  // The first sample after the switch is a baseline, the next one a rate.
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateIn, 0);
  IfmeterFake_SetCounters(wlan0, 5500, 5000);
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateIn, 500);
  EXPECT_EQ(window->LastSample().UsageIn, 5000);

  // Gone: nothing is watched (zeros, idle) ...
  IfmeterFake_RemoveInterface(wlan0);
  window->RefreshAdapters();
  EXPECT_EQ(window->SelectedAdapter(), -1);
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateTotal, 0);
  EXPECT_EQ(window->LastSample().Activity, TActivity::Idle);
  // ... until it is back, listed second now, and read again unasked.
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("eth0", nullptr, 100000000, 1500);
  const std::int32_t back = IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  IfmeterFake_SetCounters(back, 100, 100);
  window->NetworkChanged();
  WaitForNetworkSettle(*window);
  EXPECT_EQ(window->SelectedAdapter(), 1);
  Tick(*window);
  IfmeterFake_SetCounters(back, 100, 400);
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateOut, 300);
  window.reset();
  EXPECT_EQ(Settings().ReadString("Main", "AdapterName", "?"), "wlan0");
  EXPECT_EQ(Settings().ReadInteger("Main", "Adapter", -1), 1);
}

// While the options dialog shows another interface (the library keeps one
// selection for the whole process), and when a change elsewhere rebuilds the list,
// the watched interface's bytes are still read, shown and recorded.
TEST_F(MainWindow, PreviewsAndUnrelatedChangesCostTheWatchedInterfaceNothing) {
  auto window = Make();
  ASSERT_TRUE(window->History()->Active());
  Tick(*window);
  QTimer::singleShot(0, [&] {
    TZDOptionWindow* dialog = OpenOptionWindow();
    ASSERT_NE(dialog, nullptr);
    dialog->ComboBox_Adapter->setCurrentIndex(1);  // shows wlan0's details
    IfmeterFake_SetCounters(0, 1000, 100);
    IfmeterFake_SetCounters(1, 7000, 7000);
    Tick(*window);
    EXPECT_EQ(window->LastSample().RateIn, 1000);
    EXPECT_EQ(window->LastSample().RateOut, 100);
    dialog->reject();
  });
  window->MI_OptionClick();

  // Another interface comes: the list is rebuilt, the reading goes on.
  IfmeterFake_AddInterface("veth9", nullptr, 0, 1500);
  window->NetworkChanged();
  WaitForNetworkSettle(*window);
  EXPECT_EQ(Ifmeter_Num(), 3);
  IfmeterFake_SetCounters(0, 3000, 300);
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateIn, 2000);
  EXPECT_EQ(window->History()->Watched().Name, "eth0");
  EXPECT_EQ(window->History()->Today(), (TTrafficTotals{3000, 300}));
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}

// One writer per history: a second meter on the same settings (here in one
// process, as a start that got past the settings lock would) runs without
// history and says so once; a second settings file in the same folder has a
// history of its own.
TEST_F(MainWindow, OneHistoryHasOneWriterAndEachSettingsFileItsOwn) {
  auto first = Make();
  ASSERT_TRUE(first->History()->Active());
  testing::internal::CaptureStderr();
  auto second = Make();
  Tick(*second);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(second->History()->Active());
  EXPECT_NE(told.find("ほかの Zindrel"), std::string::npos) << told;
  EXPECT_EQ(told.find("Zindrel-history"), told.rfind("Zindrel-history")) << "told once: " << told;
  EXPECT_TRUE(Errors.isEmpty()) << "no box: " << Errors.join('|').toStdString();

  auto other = std::make_unique<TZDMainWindow>(TAppPaths{ExeDir, ExeDir + "/cfg-b.ini"},
                                               [this] { return Now; });
  EXPECT_TRUE(other->History()->Active());
  EXPECT_EQ(other->History()->DatabasePath(), ExeDir + "/cfg-b-history.sqlite3");
  EXPECT_EQ(first->History()->DatabasePath(), ExeDir + "/Zindrel-history.sqlite3");
}

TEST_F(MainWindow, CancellingOptionsNeverChangesWhatIsWatched) {
  WriteSettings("[Main]\nAdapter=1\nAdapterName=wlan0\n");
  auto window = Make();
  QTimer::singleShot(0, [&] {
    // The list changes behind the dialog's back; the watch waits for it.
    window->RefreshAdapters();
    ASSERT_NE(OpenOptionWindow(), nullptr);
    OpenOptionWindow()->reject();
  });
  // The dialog's own refresh lists wlan0 first now.
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  IfmeterFake_AddInterface("eth0", nullptr, 100000000, 1500);
  window->MI_OptionClick();
  EXPECT_EQ(window->SelectedAdapter(), 0);
  EXPECT_EQ(StatsLibrary::Describe(0).Name, "wlan0");
  // The change that came while it was open was applied once it closed.
  const std::string calls = Calls();
  EXPECT_NE(calls.rfind("Finalize, Initialize"), calls.find("Finalize, Initialize")) << calls;
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}

// Whatever happens between start and the next tick, the meter reads the
// interface its settings choose, at the full scale of that interface's
// speed: the library's selection is no state it depends on.
TEST_F(MainWindow, WhatIsReadAndItsFullScaleFollowTheSettingsWhateverTheOrderOfCalls) {
  // wlan0 (54 Mbit/s) is chosen; eth0, the default route, is 100 Mbit/s.
  constexpr std::int64_t kWlanFullScale = 54'000'000 / 8;
  const auto dialog = [](TZDMainWindow& window, const std::function<void(TZDOptionWindow&)>& act) {
    QTimer::singleShot(0, [&window, act] {
      TZDOptionWindow* open = OpenOptionWindow();
      ASSERT_NE(open, nullptr);
      act(*open);
      (void)window;
    });
    window.MI_OptionClick();
  };
  const struct {
    const char* Name;
    std::function<void(TZDMainWindow&)> Act;
  } cases[] = {
      {"AtLoad", [](TZDMainWindow&) {}},
      {"OptionsPreviewAnotherAndCancel",
       [&](TZDMainWindow& window) {
         dialog(window, [](TZDOptionWindow& open) {
           open.ComboBox_Adapter->setCurrentIndex(0);  // eth0's details
           open.reject();
         });
       }},
      {"TickWhileTheDialogPreviewsAnother",
       [&](TZDMainWindow& window) {
         dialog(window, [this, &window](TZDOptionWindow& open) {
           open.ComboBox_Adapter->setCurrentIndex(0);
           Tick(window);
           open.reject();
         });
       }},
      {"NetworkChangesWhileTheDialogIsOpen",
       [&](TZDMainWindow& window) {
         dialog(window, [&window](TZDOptionWindow& open) {
           IfmeterFake_Reset();
           IfmeterFake_AddInterface("wlan0", nullptr, 54000000, 1500);
           IfmeterFake_AddInterface("eth0", nullptr, 100000000, 1500);
           window.RefreshAdapters();   // waits for the dialog
           open.Button_UpdateClick();  // the dialog's own list: wlan0 first now
           open.ComboBox_Adapter->setCurrentIndex(2);
           open.reject();
         });
       }},
      {"SkinReloadedByOptionsAccepted",
       [&](TZDMainWindow& window) {
         dialog(window, [](TZDOptionWindow& open) { open.accept(); });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    IfmeterFake_Reset();
    IfmeterFake_AddInterface("eth0", nullptr, 100000000, 1500);
    IfmeterFake_AddInterface("wlan0", nullptr, 54000000, 1500);
    Ifmeter_Finalize();
    Ifmeter_Initialize();
    Ifmeter_SetIndex(0);  // what anyone selected last is no matter
    WriteSettings("[Main]\nAdapterName=wlan0\n");
    auto window = Make();
    Tick(*window);
    c.Act(*window);
    const auto wlan0 = [] {
      const std::vector<std::string> names = StatsLibrary::Names();
      return static_cast<std::int32_t>(std::find(names.begin(), names.end(), "wlan0") -
                                       names.begin());
    };
    IfmeterFake_SetCounters(wlan0(), 1'000'000, 0);
    Tick(*window);  // a baseline where the interface moved in the list
    IfmeterFake_SetCounters(wlan0(), 1'000'000 + kWlanFullScale / 2, 0);
    Tick(*window);
    EXPECT_EQ(window->LastSample().RateIn, kWlanFullScale / 2);
    EXPECT_EQ(window->LastSample().FullScaleIn, kWlanFullScale);
    EXPECT_EQ(window->LastSample().UsageIn, 5000);
    window.reset();
    EXPECT_EQ(Settings().ReadString("Main", "AdapterName", "?"), "wlan0");
    EXPECT_EQ(Settings().ReadInt64("Main", "MaxTransfer_Total", -1), kWlanFullScale);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
    Errors.clear();
  }
}

TEST_F(MainWindow, UnknownSpeedAtFirstRunIsAutomaticAndTheGraphsDraw) {
  IfmeterFake_Reset();
  const std::int32_t wlan0 = IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  Ifmeter_Initialize();
  Ifmeter_SetIndex(0);
  Ifmeter_Update();
  auto window = Make();
  TMeterSkin freshSkin;
  TMeterFrame fresh;
  LoadMeterSkin(freshSkin, fresh, TSkinFolder(ExeDir + "/skin/default"));
  Tick(*window);
  IfmeterFake_SetCounters(wlan0, 3000, 0);
  Tick(*window);
  // 3000 B/s (24 kbit/s) on an automatic 50 kbit/s, as the meter shows
  // bits: 48 %, and a bar in the graphs.
  EXPECT_EQ(window->LastSample().UsageIn, 4800);
  EXPECT_FALSE(window->Frame().FGraphIn == fresh.FGraphIn);
  window.reset();
  for (const char* key : {"MaxTransfer_Total", "MaxTransfer_In", "MaxTransfer_Out"})
    EXPECT_EQ(Settings().ReadString("Main", key, "?"), "0") << key;
}

TEST_F(MainWindow, SkinReloadComposesTheLastSampleAtOnce) {
  WriteSettings("[Main]\nMaxTransfer_Total=10000\nMaxTransfer_In=10000\nMaxTransfer_Out=10000\n");
  auto window = Make();
  Tick(*window);
  IfmeterFake_SetCounters(0, 1234, 5678);
  Tick(*window);
  const TTrafficSample s = window->LastSample();
  ASSERT_GT(s.RateTotal, 0);
  QTimer::singleShot(0, [] { OpenOptionWindow()->reject(); });
  window->MI_OptionClick();
  // The figures of the last sample over the emptied graphs.
  TMeterSkin freshSkin;
  TMeterFrame fresh;
  LoadMeterSkin(freshSkin, fresh, TSkinFolder(ExeDir + "/skin/default"));
  const TBitmap emptyTotal = fresh.FGraphTotal, emptyIn = fresh.FGraphIn,
                emptyOut = fresh.FGraphOut;
  RenderMeter(freshSkin, fresh, s.UsageTotal, s.RateTotal, s.UsageIn, s.RateIn, s.UsageOut,
              s.RateOut);
  fresh.FBuffer.Draw(freshSkin.FSectionTotal.Graph.Left, freshSkin.FSectionTotal.Graph.Top,
                     emptyTotal);
  fresh.FBuffer.Draw(freshSkin.FSectionIn.Graph.Left, freshSkin.FSectionIn.Graph.Top, emptyIn);
  fresh.FBuffer.Draw(freshSkin.FSectionOut.Graph.Left, freshSkin.FSectionOut.Graph.Top, emptyOut);
  EXPECT_TRUE(window->Frame().FBuffer == fresh.FBuffer);
  EXPECT_TRUE(window->Frame().FGraphTotal == emptyTotal);
  EXPECT_EQ(window->LastDirtyRect(), window->rect());
}

// The user's settings folder is made at the first save; until then a
// shipped default beside the program gives the starting values, and is
// never written.
TEST_F(MainWindow, AFirstRunInTheUsersFolderStartsFromTheShippedDefault) {
  const std::string seed = ExeDir + "/Zindrel.ini";
  const std::string user = ExeDir + "/home/.config/zindrel/Zindrel.ini";
  std::ofstream(seed) << "[Main]\nLeft=61\nTop=52\nAlpha=90\n; shipped\n";
  TAppPaths paths{ExeDir, user};
  paths.SettingsSeedPath = seed;
  auto window = std::make_unique<TZDMainWindow>(paths);
  EXPECT_EQ(window->pos(), QPoint(61, 52));
  window->move(70, 80);
  window.reset();
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
  const TIniFile saved = TIniFile::Open(user);
  EXPECT_EQ(saved.ReadInteger("Main", "Left", -1), 70);
  EXPECT_EQ(saved.ReadInteger("Main", "Alpha", -1), 90);
  EXPECT_EQ(fs::status(fs::path(user).parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);
  // From now on the user's file is read; the default stays as shipped.
  window = std::make_unique<TZDMainWindow>(paths);
  EXPECT_EQ(window->pos(), QPoint(70, 80));
  window.reset();
  EXPECT_EQ(TIniFile::Open(seed).ReadInteger("Main", "Left", -1), 61);
}

// The entry appears and goes with the item; the check mark follows the file,
// also when the file changes behind the meter's back.
TEST_F(MainWindow, LoginStartWritesAndRemovesTheAutostartEntry) {
  const std::string exe = ExeDir + "/Zindrel";
  std::ofstream(exe) << "#!/bin/sh\n";
  fs::permissions(exe, fs::perms::owner_all);
  TAppPaths paths{ExeDir, SettingsPath};
  paths.ExePath = exe;
  paths.ConfigOption = ExeDir + "/my settings.ini";
  paths.AutostartPath = ExeDir + "/config/autostart/org.example.Zindrel.desktop";
  auto window = std::make_unique<TZDMainWindow>(paths);
  const auto openMenu = [&] {
    emit window->PopupMenu()->aboutToShow();
    return window->MI_Autostart->isChecked();
  };
  ASSERT_TRUE(window->MI_Autostart->isEnabled());
  EXPECT_FALSE(openMenu());

  window->MI_Autostart->trigger();
  ASSERT_TRUE(fs::exists(paths.AutostartPath));
  EXPECT_TRUE(window->MI_Autostart->isChecked());
  std::ifstream in(paths.AutostartPath);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("Exec=" + exe + " --config \"" + paths.ConfigOption + "\"\n"),
            std::string::npos)
      << text;

  window->MI_Autostart->trigger();
  EXPECT_FALSE(fs::exists(paths.AutostartPath));
  EXPECT_FALSE(window->MI_Autostart->isChecked());

  // An entry for another program, or made by hand and hidden, is not ours.
  fs::create_directories(fs::path(paths.AutostartPath).parent_path());
  std::ofstream(paths.AutostartPath) << "[Desktop Entry]\nExec=/bin/true\n";
  EXPECT_FALSE(openMenu());
  std::ofstream(paths.AutostartPath)
      << "[Desktop Entry]\nExec=" << exe << " --config \"" << paths.ConfigOption << "\"\n";
  EXPECT_TRUE(openMenu());
  std::ofstream(paths.AutostartPath, std::ios::app) << "Hidden=true\n";
  EXPECT_FALSE(openMenu());
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}

// Without a tray a hidden meter could never come back: 最小化(&N) waits for
// one, and a tray that goes away gives the meter back.
TEST_F(MainWindow, MinimiseNeedsATray) {
  auto window = Make();
  bool tray = false;
  window->SetTrayAvailability([&] { return tray; });
  window->show();
  EXPECT_FALSE(window->MI_Minimize->isEnabled());
  window->MI_Minimize->trigger();
  EXPECT_TRUE(window->isVisible());

  tray = true;
  emit window->PopupMenu()->aboutToShow();
  EXPECT_TRUE(window->MI_Minimize->isEnabled());
  window->MI_Minimize->trigger();
  EXPECT_FALSE(window->isVisible());

  tray = false;
  window->UpdateTrayAvailability();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->MI_Minimize->isVisible());
  EXPECT_FALSE(window->MI_Minimize->isEnabled());
}

// A second start brings the meter back from the tray.
TEST_F(MainWindow, BringToFrontShowsAMinimisedMeterInPlace) {
  WriteSettings("[Main]\nTop=50\nLeft=60\n");
  auto window = Make();
  window->SetTrayAvailability([] { return true; });
  window->show();
  window->MI_MinimizeClick();
  window->BringToFront();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->pos(), QPoint(60, 50));
  EXPECT_TRUE(window->MI_Minimize->isVisible());
  EXPECT_FALSE(window->MI_Show->isVisible());
}

// Settings made on Windows spell the skin folder in any case: the folder
// loads, no box, and the setting is written back as it was.
TEST_F(MainWindow, TheSkinFolderIsFoundIgnoringCase) {
  WriteSettings("[Main]\nSkinDirectory=DEFAULT\n");
  auto window = Make();
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
  TMeterSkin freshSkin;
  TMeterFrame fresh;
  LoadMeterSkin(freshSkin, fresh, TSkinFolder(ExeDir + "/skin/default"));
  EXPECT_EQ(window->size(), QSize(freshSkin.FSkinWidth, freshSkin.FSkinHeight));

  // Cancel in the options keeps it working.
  QTimer::singleShot(0, [] {
    ASSERT_NE(OpenOptionWindow(), nullptr);
    OpenOptionWindow()->reject();
  });
  window->MI_OptionClick();
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
  window.reset();
  EXPECT_EQ(Settings().ReadString("Main", "SkinDirectory", ""), "DEFAULT");
}

// When the automatic scale moves, the graph is drawn again against it: every
// column shows its sample's share of the new scale.
TEST_F(MainWindow, GraphsAreRedrawnWhenTheAutomaticScaleMoves) {
  // In bytes, so the scale steps at 1 and 5 KB/s.
  WriteSettings("[Main]\nMaxTransfer_Total=0\nMaxTransfer_In=0\nMaxTransfer_Out=0\nUnitBps=0\n");
  auto window = Make();
  Tick(*window);
  IfmeterFake_SetCounters(0, 800, 0);
  Tick(*window);  // 800 B/s of 1 KB/s: 80 %
  IfmeterFake_SetCounters(0, 4800, 0);
  Tick(*window);  // 4000 B/s: the scale becomes 5 KB/s
  ASSERT_EQ(window->LastSample().FullScaleIn, 5000);

  TMeterSkin freshSkin;
  TMeterFrame fresh;
  LoadMeterSkin(freshSkin, fresh, TSkinFolder(ExeDir + "/skin/default"));
  const TSkinRect& rect = freshSkin.FSectionIn.Graph;
  for (std::int64_t percent : {0, 16, 80})  // 0, 800 and 4000 of 5000
    DrawGraph(fresh.FBuffer, 0, percent, fresh.FGraphIn, freshSkin.FGraphBarIn, rect);
  EXPECT_TRUE(window->Frame().FGraphIn == fresh.FGraphIn);
  // The frame shows the redrawn graph.
  TBitmap shown(rect.Width, rect.Height);
  shown.CopyRect(0, 0, window->Frame().FBuffer, rect.Left, rect.Top, rect.Width, rect.Height);
  EXPECT_TRUE(shown == fresh.FGraphIn);
}

}  // namespace

namespace {

QRect UsableArea() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

// A saved place on a monitor that is gone comes back whole at start, fixed
// or not; a place wholly on the screen is kept as it was saved.
TEST_F(MainWindow, StartsWhollyOnScreenAndKeepsAPlaceThatShows) {
  const QRect area = UsableArea();
  for (const char* fixed : {"0", "1"}) {
    WriteSettings(std::string("[Main]\nLeft=5000\nTop=3000\nFixPosition=") + fixed + "\n");
    auto window = Make();
    const QSize size = window->size();
    EXPECT_EQ(window->pos(),
              area.bottomRight() - QPoint(size.width(), size.height()) + QPoint(1, 1))
        << "FixPosition=" << fixed;
    window.reset();
    // The place it came back to is the one saved.
    EXPECT_EQ(Settings().ReadInteger("Main", "Left", -1), area.right() + 1 - size.width());

    WriteSettings(std::string("[Main]\nLeft=") + std::to_string(area.right() + 1 - size.width()) +
                  "\nTop=0\nFixPosition=" + fixed + "\n");
    window = Make();
    EXPECT_EQ(window->pos(), QPoint(area.right() + 1 - size.width(), 0)) << "FixPosition=" << fixed;
  }
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}

// Zoom grows the window from its top-left corner; near the screen's edge the
// grown window moves in so that all of it shows.
TEST_F(MainWindow, ZoomNearTheEdgeStaysOnScreen) {
  const QRect area = UsableArea();
  WriteSettings("[Main]\nLeft=0\nTop=0\n");
  auto window = Make();
  const QSize skin = window->size();
  const QPoint corner = area.bottomRight() - QPoint(skin.width(), skin.height()) + QPoint(1, 1);
  window->move(corner);
  window->show();
  window->MI_ZoomItems->actions()[3]->trigger();  // 400 %
  ASSERT_EQ(window->size(), skin * 4);
  EXPECT_TRUE(area.contains(window->geometry())) << window->x() << "," << window->y();
  EXPECT_EQ(window->pos(),
            area.bottomRight() - QPoint(skin.width(), skin.height()) * 4 + QPoint(1, 1));
  // Back to 100 %: it fits where it is, so it stays there.
  const QPoint zoomed = window->pos();
  window->MI_ZoomItems->actions()[0]->trigger();
  EXPECT_EQ(window->pos(), zoomed);
}

// A left click on the tray icon is 最小化 while the meter shows and 表示
// while it is hidden, with the menu's items following; the right click
// still opens the menu.
TEST_F(MainWindow, ALeftClickOnTheTrayIconHidesAndShows) {
  WriteSettings("[Main]\nTop=50\nLeft=60\n");
  auto window = Make();
  window->SetTrayAvailability([] { return true; });
  window->show();
  TTaskTrayIcon* tray = window->TrayIcon();
  tray->WMTrayCallback(QSystemTrayIcon::Trigger);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->MI_Show->isVisible());
  EXPECT_FALSE(window->MI_Minimize->isVisible());
  EXPECT_FALSE(window->PopupMenu()->isVisible());

  tray->WMTrayCallback(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->pos(), QPoint(60, 50));
  EXPECT_FALSE(window->MI_Show->isVisible());
  EXPECT_TRUE(window->MI_Minimize->isVisible());

  // With no tray to come back from, a click never hides the meter.
  window->SetTrayAvailability([] { return false; });
  tray->WMTrayCallback(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(window->isVisible());

  tray->WMTrayCallback(QSystemTrayIcon::Context);
  EXPECT_TRUE(window->PopupMenu()->isVisible());
  window->PopupMenu()->hide();
}

// Today's totals are in the database at start: the first tick's tip has
// them, not only the first timed flush's a minute later.
TEST_F(MainWindow, TheFirstTipHasTodaysTotalsFromTheDatabase) {
  auto window = Make();
  Tick(*window);
  IfmeterFake_SetCounters(0, 4000, 500);
  Tick(*window);
  window.reset();  // the ending writes the history

  window = Make();
  EXPECT_EQ(window->TrayIcon()->Tip(), QStringLiteral("Zindrel"));
  Tick(*window);
  // The first tick's flush reads them, off this thread.
  ASSERT_TRUE(window->History()->FlushAndWait());
  const QString tip = window->TrayIcon()->Tip();
  // The title gives way to today's line in the tray's 63 bytes.
  EXPECT_TRUE(tip.startsWith(QStringLiteral("eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps\n今日 ↓ ")))
      << tip.toStdString();
}

}  // namespace
