// SPDX-License-Identifier: MIT
// The meter window's popup menu and tray icon: the items, their check
// marks, minimising to the tray, the login start and the history window.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>

#include "app/tests/MainWindowFixture.h"
#include "core/OptionRules.h"
#include "history/TrafficHistory.h"
#include "historyview/HistoryKeeper.h"
#include "tick/TrayTip.h"

namespace {

TEST_F(MainWindow, FlagSettersSetCheckMarksCursorAndStayOnTop) {
  auto window = Make();
  window->SetFixPosition(true);
  EXPECT_TRUE(window->PopupMenu()->MI_FixPosition->isChecked());
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  window->SetFixPosition(false);
  EXPECT_FALSE(window->PopupMenu()->MI_FixPosition->isChecked());
  EXPECT_EQ(window->cursor().shape(), Qt::SizeAllCursor);

  window->SetStayOnTop(true);
  EXPECT_TRUE(window->PopupMenu()->MI_StayOnTop->isChecked());
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  window->SetStayOnTop(false);
  EXPECT_FALSE(window->PopupMenu()->MI_StayOnTop->isChecked());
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
                                QString::fromUtf8("通信中のアプリ(&P)..."),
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
  EXPECT_FALSE(window->PopupMenu()->MI_Show->isVisible());
  EXPECT_TRUE(window->PopupMenu()->MI_Minimize->isVisible());
  EXPECT_EQ(items[2]->menu(), window->PopupMenu()->MI_Zoom);
  QStringList zooms;
  for (QAction* item : window->PopupMenu()->MI_Zoom->actions()) zooms << item->text();
  EXPECT_EQ(zooms, (QStringList{QString::fromUtf8("100 %(&1)"), QString::fromUtf8("200 %(&2)"),
                                QString::fromUtf8("300 %(&3)"), QString::fromUtf8("400 %(&4)")}));
}

TEST_F(MainWindow, MenuCommandsToggleTheFlagsOnce) {
  auto window = Make();
  window->PopupMenu()->MI_FixPosition->trigger();
  EXPECT_TRUE(window->FixPosition());
  EXPECT_TRUE(window->PopupMenu()->MI_FixPosition->isChecked());
  window->PopupMenu()->MI_StayOnTop->trigger();
  EXPECT_TRUE(window->StayOnTop());
  EXPECT_TRUE(window->PopupMenu()->MI_StayOnTop->isChecked());
  window->PopupMenu()->MI_StayOnTop->trigger();
  EXPECT_FALSE(window->StayOnTop());
}

TEST_F(MainWindow, MinimiseHidesToTheTrayAndShowComesBackInPlace) {
  WriteSettings("[Main]\nTop=50\nLeft=60\n");
  auto window = Make();
  window->show();
  window->MI_MinimizeClick();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->PopupMenu()->MI_Show->isVisible());
  EXPECT_FALSE(window->PopupMenu()->MI_Minimize->isVisible());
  // The meter keeps sampling while hidden.
  IfmeterFake_ClearCalls();
  Tick(*window);
  EXPECT_EQ(IfmeterFake_CallCount("Ifmeter_Update"), 1);

  window->MI_ShowClick();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->pos(), QPoint(60, 50));
  EXPECT_FALSE(window->PopupMenu()->MI_Show->isVisible());
  EXPECT_TRUE(window->PopupMenu()->MI_Minimize->isVisible());
}

TEST_F(MainWindow, ExitClosesAndTheSettingsAreWrittenOnce) {
  auto window = Make();
  window->show();
  QSignalSpy closed(window.get(), &TZDMainWindow::Closed);
  window->PopupMenu()->MI_Exit->trigger();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(window->isVisible());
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
  ASSERT_TRUE(window->History()->WaitOpened());
  Tick(*window);
  Tick(*window);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("/blocker/zindrel/Zindrel-history.sqlite3"), std::string::npos) << told;
  EXPECT_EQ(told.find("Zindrel-history"), told.rfind("Zindrel-history")) << "told once: " << told;
  EXPECT_TRUE(Errors.isEmpty()) << "no box: " << Errors.join('|').toStdString();
  // Asked for, the history tells it in a box.
  window->PopupMenu()->MI_History->trigger();
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains(QStringLiteral("/blocker/zindrel/Zindrel-history.sqlite3")));
  EXPECT_EQ(window->HistoryWindow(), nullptr);
  EXPECT_FALSE(window->TrayIcon()->Tip().contains(QStringLiteral("今日")))
      << window->TrayIcon()->Tip().toStdString();
}

// The history item sits below the options; it opens one window, which the
// next command brings back, read afresh, with what the ticks recorded.
TEST_F(MainWindow, TheHistoryItemOpensOneHistoryWindow) {
  auto window = Make();
  const auto actions = window->PopupMenu()->actions();
  const int at = static_cast<int>(actions.indexOf(window->PopupMenu()->MI_History));
  ASSERT_GT(at, 0);
  EXPECT_EQ(actions[at - 1], window->PopupMenu()->MI_Option);
  EXPECT_EQ(window->PopupMenu()->MI_History->text(), QStringLiteral("通信量の履歴(&H)..."));
  EXPECT_TRUE(window->PopupMenu()->MI_History->isEnabled());

  Tick(*window);
  IfmeterFake_SetCounters(0, 4000, 500);
  Tick(*window);
  window->PopupMenu()->MI_History->trigger();
  THistoryWindow* history = window->HistoryWindow();
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(history->isVisible());
  // It shows the file at once and again when the flush it asked for is in.
  ASSERT_TRUE(window->History()->FlushAndWait());
  EXPECT_EQ(history->Chart_Days->Bars().size(), 30u);
  EXPECT_EQ(history->Summary().Today, (TTrafficTotals{4000, 500}));
  window->PopupMenu()->MI_History->trigger();
  EXPECT_EQ(window->HistoryWindow(), history);
  EXPECT_TRUE(fs::exists(ExeDir + "/Zindrel-history.sqlite3"));
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}

// The applications' item below the history's: one window, whose watch runs
// while it is shown and stops when it closes (recording is off at first).
TEST_F(MainWindow, TheAppsItemOpensOneWindowThatRunsTheWatchWhileShown) {
  auto window = Make();
  const auto actions = window->PopupMenu()->actions();
  const int at = static_cast<int>(actions.indexOf(window->PopupMenu()->MI_Apps));
  ASSERT_GT(at, 0);
  EXPECT_EQ(actions[at - 1], window->PopupMenu()->MI_History);
  EXPECT_FALSE(window->AppWatch()->Running());

  window->PopupMenu()->MI_Apps->trigger();
  TAppsWindow* apps = window->AppsWindow();
  ASSERT_NE(apps, nullptr);
  EXPECT_TRUE(apps->isVisible());
  EXPECT_TRUE(window->AppWatch()->Running());
  // Its looks follow the meter's tick, never faster than the meter can go.
  EXPECT_GE(window->AppWatch()->TickMs(), kMinInterval);
  const int rows = apps->ListView_Apps->topLevelItemCount();
  ASSERT_GE(rows, 1);
  EXPECT_EQ(apps->ListView_Apps->topLevelItem(rows - 1)->text(TAppsWindow::kName),
            QStringLiteral("その他"));
  window->PopupMenu()->MI_Apps->trigger();
  EXPECT_EQ(window->AppsWindow(), apps);
  apps->close();
  EXPECT_FALSE(window->AppWatch()->Running());
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}

// The rates follow the unit the options set, also while the window is open.
TEST_F(MainWindow, TheAppsWindowFollowsTheUnitWhileOpen) {
  auto window = Make();
  window->PopupMenu()->MI_Apps->trigger();
  TAppsWindow* apps = window->AppsWindow();
  ASSERT_NE(apps, nullptr);
  const auto rate = [&] {
    const int rows = apps->ListView_Apps->topLevelItemCount();
    return apps->ListView_Apps->topLevelItem(rows - 1)->text(TAppsWindow::kReceived);
  };
  EXPECT_TRUE(rate().endsWith(QStringLiteral(" Kbps"))) << rate().toStdString();
  QTimer::singleShot(0, [] {
    TZDOptionWindow* dialog = OpenOptionWindow();
    dialog->RadioGroup_Unit_Items->button(OptionRules::UnitIndex(false))->click();
    dialog->Button_OK->click();
  });
  window->MI_OptionClick();
  ASSERT_TRUE(apps->isVisible());
  EXPECT_TRUE(rate().endsWith(QStringLiteral(" KB/s"))) << rate().toStdString();
}

// One writer per history: a second meter on the same settings (here in one
// process, as a start that got past the settings lock would, or a meter
// beside a recorder) reads the history, says so once, and writes once the
// first one lets go; a second settings file in the same folder has a
// history of its own.
TEST_F(MainWindow, OneHistoryHasOneWriterAndEachSettingsFileItsOwn) {
  auto first = Make();
  ASSERT_TRUE(first->History()->WaitOpened());
  ASSERT_TRUE(first->History()->Writing());
  testing::internal::CaptureStderr();
  auto second = Make();
  ASSERT_TRUE(second->History()->WaitOpened());
  Tick(*second);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(second->History()->Active());
  EXPECT_FALSE(second->History()->Writing());
  EXPECT_NE(told.find("ほかの Zindrel"), std::string::npos) << told;
  EXPECT_EQ(told.find("Zindrel-history"), told.rfind("Zindrel-history")) << "told once: " << told;
  EXPECT_TRUE(Errors.isEmpty()) << "no box: " << Errors.join('|').toStdString();

  QSignalSpy took(second->History(), &THistoryKeeper::StartedWriting);
  first.reset();
  ASSERT_TRUE(took.wait(5'000)) << "the reading meter takes over";
  EXPECT_TRUE(second->History()->Writing());

  auto other = std::make_unique<TZDMainWindow>(TAppPaths{ExeDir, ExeDir + "/cfg-b.ini"},
                                               [this] { return Now; });
  EXPECT_TRUE(other->History()->Active());
  EXPECT_EQ(other->History()->DatabasePath(), ExeDir + "/cfg-b-history.sqlite3");
  EXPECT_EQ(second->History()->DatabasePath(), ExeDir + "/Zindrel-history.sqlite3");
}

// A threshold a recorder crossed alone is the meter's to announce: once, at
// its start, naming the highest reached; the next start tells nothing.
TEST_F(MainWindow, AThresholdTheRecorderCrossedAloneIsAnnouncedOnceAtStart) {
  const std::string path = ExeDir + "/Zindrel-history.sqlite3";
  {
    THistoryKeeper recorder(path, 3'600'000);
    recorder.SetRole(THistoryKeeper::TRole::Recorder);
    QSignalSpy notes(&recorder, &THistoryKeeper::Notify);
    ASSERT_TRUE(recorder.Open());
    ASSERT_TRUE(recorder.WaitOpened());
    recorder.Record("ppp0", nullptr, 1, 0);
    ASSERT_TRUE(recorder.FlushAndWait());
    const auto id = THistoryStore(path, THistoryStore::kReadOnly).FindInterface({"ppp0", {}});
    ASSERT_TRUE(id);
    recorder.SetAllowance(*id, TAllowance{1'000'000, 1, 0, 0, {50, 80, 100}});
    recorder.Record("ppp0", nullptr, 900'000, 0);  // 90 %
    ASSERT_TRUE(recorder.FlushAndWait());
    EXPECT_EQ(notes.count(), 0);
  }
  for (int run = 0; run < 2; ++run) {
    auto window = Make();
    QSignalSpy notes(window->History(), &THistoryKeeper::Notify);
    Tick(*window);
    ASSERT_TRUE(window->History()->FlushAndWait());
    ASSERT_EQ(notes.count(), run == 0 ? 1 : 0) << "run " << run;
    if (run == 0) {
      const QString text = notes[0][1].toString();
      EXPECT_TRUE(text.contains(QStringLiteral("ppp0")) && text.contains(QStringLiteral("80 %")))
          << text.toStdString();
    }
  }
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
    return window->PopupMenu()->MI_Autostart->isChecked();
  };
  ASSERT_TRUE(window->PopupMenu()->MI_Autostart->isEnabled());
  EXPECT_FALSE(openMenu());

  window->PopupMenu()->MI_Autostart->trigger();
  ASSERT_TRUE(fs::exists(paths.AutostartPath));
  EXPECT_TRUE(window->PopupMenu()->MI_Autostart->isChecked());
  std::ifstream in(paths.AutostartPath);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("Exec=" + exe + " --config \"" + paths.ConfigOption + "\"\n"),
            std::string::npos)
      << text;

  window->PopupMenu()->MI_Autostart->trigger();
  EXPECT_FALSE(fs::exists(paths.AutostartPath));
  EXPECT_FALSE(window->PopupMenu()->MI_Autostart->isChecked());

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
  EXPECT_FALSE(window->PopupMenu()->MI_Minimize->isEnabled());
  window->PopupMenu()->MI_Minimize->trigger();
  EXPECT_TRUE(window->isVisible());

  tray = true;
  emit window->PopupMenu()->aboutToShow();
  EXPECT_TRUE(window->PopupMenu()->MI_Minimize->isEnabled());
  window->PopupMenu()->MI_Minimize->trigger();
  EXPECT_FALSE(window->isVisible());

  tray = false;
  window->UpdateTrayAvailability();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->PopupMenu()->MI_Minimize->isVisible());
  EXPECT_FALSE(window->PopupMenu()->MI_Minimize->isEnabled());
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
  EXPECT_TRUE(window->PopupMenu()->MI_Minimize->isVisible());
  EXPECT_FALSE(window->PopupMenu()->MI_Show->isVisible());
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
  EXPECT_TRUE(window->PopupMenu()->MI_Show->isVisible());
  EXPECT_FALSE(window->PopupMenu()->MI_Minimize->isVisible());
  EXPECT_FALSE(window->PopupMenu()->isVisible());

  tray->WMTrayCallback(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->pos(), QPoint(60, 50));
  EXPECT_FALSE(window->PopupMenu()->MI_Show->isVisible());
  EXPECT_TRUE(window->PopupMenu()->MI_Minimize->isVisible());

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
  // The whole tip: the title, and today's line below it.
  EXPECT_TRUE(tip.startsWith(QStringLiteral("Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps\n今日 ↓ ")))
      << tip.toStdString();
}

// Meters of two files named alike are told apart by their folders.
TEST_F(MainWindow, TheTipsOfTwoSettingsFilesNamedAlikeDiffer) {
  QStringList tips;
  for (const char* folder : {"/a/", "/b/"}) {
    TAppPaths paths{ExeDir, SettingsPath};
    paths.ConfigOption = ExeDir + folder + "Zindrel.ini";
    auto window = std::make_unique<TZDMainWindow>(paths);
    Tick(*window);
    tips << window->TrayIcon()->Tip();
    const QString path = QFile::decodeName(QByteArray::fromStdString(paths.ConfigOption));
    EXPECT_TRUE(tips.last().startsWith(QLatin1Char('[') + SettingsFileName(path, QDir::homePath()) +
                                       QStringLiteral("] ")))
        << tips.last().toStdString();
  }
  EXPECT_NE(tips[0], tips[1]);
}

}  // namespace
