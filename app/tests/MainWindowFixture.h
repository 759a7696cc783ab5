// SPDX-License-Identifier: MIT
#pragma once

// What the window tests share: a program folder of their own, the scripted
// statistics library, error boxes caught, and a clock ticking a second a step.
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

#include "app/MeterMenu.h"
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
