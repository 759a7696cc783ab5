// SPDX-License-Identifier: MIT
#include "app/ProgramEnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/MeterMenu.h"
#include "app/SignalBridge.h"
#include "app/ZDMain.h"
#include "app/tests/MeterFolder.h"
#include "app/tests/NoFreeDescriptors.h"
#include "core/IniFile.h"
#include "ifmeter/ifmeter_fake.h"
#include "ui/MessageBox.h"

namespace fs = std::filesystem;

namespace {

// Runs body inside the application's main loop, as the program runs its
// handlers, and returns once the loop has ended (an end must end it; a
// watchdog ends a loop that would hang).
bool RunInMainLoop(const std::function<void()>& body) {
  bool watchdogFired = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    watchdogFired = true;
    QCoreApplication::exit(1);
  });
  watchdog.start(5000);
  QTimer::singleShot(0, body);
  QCoreApplication::exec();
  return !watchdogFired;
}

class ProgramEnd : public testing::Test, protected TMeterFolder {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeMeterFolder());
    FOldPresenter = ZDMessageBox::SetPresenter([this](QWidget*, ZDMessageBox::TKind, const QString&,
                                                      const QString& text) { Boxes << text; });
  }
  void TearDown() override {
    ZDMessageBox::SetPresenter(FOldPresenter);
    Ifmeter_Finalize();
  }
  std::unique_ptr<TZDMainWindow> Make() const {
    return std::make_unique<TZDMainWindow>(TAppPaths{ExeDir, SettingsPath});
  }
  TIniFile Settings() const { return TIniFile::Open(SettingsPath); }

  QStringList Boxes;

 private:
  ZDMessageBox::TPresenter FOldPresenter;
};

// A termination signal while a message box (or any dialog) runs its loop:
// the settings are saved once, the box's loop and the main loop both end,
// and a later signal, commit data or the window's end write nothing more.
TEST_F(ProgramEnd, ASignalWithABoxOpenSavesOnceAndEndsEveryLoop) {
  auto window = Make();
  window->move(40, 50);
  TProgramEnd end;
  end.Attach(window.get());
  bool boxReturned = false;
  ASSERT_TRUE(RunInMainLoop([&] {
    QTimer::singleShot(50, [&] { end.OnSignal(SIGTERM); });
    QMessageBox box(QMessageBox::Critical, "Zindrel", "a box that nobody answers");
    box.exec();
    boxReturned = true;
  }));
  EXPECT_TRUE(boxReturned);
  EXPECT_TRUE(end.Ending());
  EXPECT_TRUE(window->Ending());
  EXPECT_FALSE(window->Timer()->isActive());
  EXPECT_EQ(Settings().ReadInteger("Main", "Left", -1), 40);
  EXPECT_EQ(Settings().ReadInteger("Main", "Top", -1), 50);

  fs::remove(SettingsPath);
  ASSERT_TRUE(RunInMainLoop([&] { end.OnSignal(SIGHUP); }));
  end.OnCommitData();
  end.Detach();
  window.reset();
  EXPECT_FALSE(fs::exists(SettingsPath)) << "saved more than once";
}

// A signal that came while the window was being made (its start-up boxes
// run loops before the window is attached) saves once it is attached.
TEST_F(ProgramEnd, ASignalBeforeTheWindowExistsSavesWhenItIsAttached) {
  TProgramEnd end;
  ASSERT_TRUE(RunInMainLoop([&] { end.OnSignal(SIGINT); }));
  EXPECT_TRUE(end.Ending());
  auto window = Make();
  EXPECT_FALSE(fs::exists(SettingsPath));
  end.Attach(window.get());
  EXPECT_TRUE(fs::exists(SettingsPath));
  EXPECT_TRUE(window->Ending());
}

// The session's save request saves and the meter goes on.
TEST_F(ProgramEnd, CommitDataSavesAndTheWindowGoesOn) {
  auto window = Make();
  TProgramEnd end;
  end.Attach(window.get());
  end.OnCommitData();
  EXPECT_TRUE(fs::exists(SettingsPath));
  EXPECT_FALSE(end.Ending());
  EXPECT_FALSE(window->Ending());
  EXPECT_TRUE(window->Timer()->isActive());
}

// Without a window (before it exists, or detached before it goes), the
// handlers reach nothing: no crash, no file, and a signal still ends the loop.
TEST_F(ProgramEnd, WithoutAWindowNothingIsReached) {
  TProgramEnd end;
  end.OnCommitData();
  auto window = Make();
  end.Attach(window.get());
  end.Detach();
  end.OnCommitData();
  window->close();  // its Closed reaches no one
  EXPECT_FALSE(end.Ending());
  EXPECT_FALSE(fs::exists(SettingsPath));
  ASSERT_TRUE(RunInMainLoop([&] { end.OnSignal(SIGTERM); }));
  EXPECT_FALSE(fs::exists(SettingsPath));
  EXPECT_FALSE(window->Ending());
}

// Closing the window (Exit, the window manager) ends the program: saved
// once, loop ended.
TEST_F(ProgramEnd, ClosingTheWindowSavesOnceAndEndsTheLoop) {
  auto window = Make();
  TProgramEnd end;
  end.Attach(window.get());
  ASSERT_TRUE(RunInMainLoop([&] { window->PopupMenu()->MI_Exit->trigger(); }));
  EXPECT_TRUE(end.Ending());
  EXPECT_TRUE(fs::exists(SettingsPath));
  fs::remove(SettingsPath);
  window.reset();
  EXPECT_FALSE(fs::exists(SettingsPath));
}

struct TSavedAction {
  explicit TSavedAction(int signal) : Signal(signal) { ::sigaction(signal, nullptr, &Old); }
  ~TSavedAction() { ::sigaction(Signal, &Old, nullptr); }
  int Signal;
  struct sigaction Old {};
};

extern "C" void MarkerHandler(int) {}

// Under nohup SIGHUP is ignored: it stays ignored, while SIGTERM is still
// bridged; the bridge's end puts back exactly what it found.
TEST(SignalBridge, LeavesIgnoredSignalsIgnoredAndRestoresWhatItFound) {
  TSavedAction hup(SIGHUP), term(SIGTERM), intr(SIGINT);
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGTERM, MarkerHandler);
  {
    TSignalBridge bridge;
    EXPECT_FALSE(IsBridgedSignal(SIGHUP));
    EXPECT_TRUE(IsBridgedSignal(SIGTERM));
    EXPECT_TRUE(IsBridgedSignal(SIGINT));
    QSignalSpy signalled(&bridge, &TSignalBridge::Signalled);
    ::raise(SIGHUP);  // ignored: the test goes on
    ::raise(SIGTERM);
    ASSERT_TRUE(signalled.wait(2000));
    QCoreApplication::processEvents();
    ASSERT_EQ(signalled.count(), 1);
    EXPECT_EQ(signalled[0][0].toInt(), SIGTERM);
  }
  struct sigaction now {};
  ::sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, &MarkerHandler);
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, intr.Old.sa_handler);
}

// Without a socket pair (no descriptor left) the bridge says so on stderr,
// and a SIGTERM still saves the settings and ends the loop.
TEST_F(ProgramEnd, WithoutASocketPairASignalStillSaves) {
  if (!TNoFreeDescriptors::Usable()) GTEST_SKIP() << "the sanitizers need descriptors";
  TSavedAction term(SIGTERM);
  auto window = Make();
  window->move(60, 70);
  testing::internal::CaptureStderr();
  std::unique_ptr<TSignalBridge> bridge;
  {
    TNoFreeDescriptors full;
    bridge = std::make_unique<TSignalBridge>();
  }
  ASSERT_TRUE(IsBridgedSignal(SIGTERM));
  TProgramEnd end;
  end.Attach(window.get());
  QObject::connect(bridge.get(), &TSignalBridge::Signalled, &end, &TProgramEnd::OnSignal);
  const bool ended = RunInMainLoop([] { ::raise(SIGTERM); });
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended);
  EXPECT_EQ(said.rfind("Zindrel: signals checked every ", 0), 0u) << said;
  EXPECT_NE(said.find("socket pair"), std::string::npos) << said;
  EXPECT_EQ(Settings().ReadInteger("Main", "Left", -1), 60);
  EXPECT_EQ(Settings().ReadInteger("Main", "Top", -1), 70);
  end.Detach();
}

}  // namespace
