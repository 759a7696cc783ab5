// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "ui/Translations.h"

namespace {

namespace fs = std::filesystem;

// One row: the words typed, what the program does, and what it prints.
struct TCommandLineCase {
  const char* Name;
  QStringList Arguments;  // after the program's name
  TCommandLine::TAction Action;
  int ExitCode;
  const char* Text;    // the whole text for Version; a part of it otherwise
  const char* Config;  // ConfigFile (also for help: its Language= counts)
};

const TCommandLineCase kCommandLineCases[] = {
    {"Nothing", {}, TCommandLine::TAction::Run, -1, "", ""},
    {"Version", {"--version"}, TCommandLine::TAction::Version, 0, "Zindrel 1.0.4.0", ""},
    {"VersionShort", {"-v"}, TCommandLine::TAction::Version, 0, "Zindrel 1.0.4.0", ""},
    {"Help", {"--help"}, TCommandLine::TAction::Help, 0, "--config <FILE>", ""},
    {"HelpShort", {"-h"}, TCommandLine::TAction::Help, 0, "Usage: zindrel [options]", ""},
    {"HelpTellsOfTotals",
     {"--help"},
     TCommandLine::TAction::Help,
     0,
     "zindrel --totals [options]",
     ""},
    {"HelpTellsOfTheAllowance",
     {"--help"},
     TCommandLine::TAction::Help,
     0,
     "zindrel --allowance NAME --limit SIZE --reset-day DAY | --clear",
     ""},
    {"HelpWithOtherOptions",
     {"--config", "x.ini", "--help"},
     TCommandLine::TAction::Help,
     0,
     "--version",
     "x.ini"},
    {"Config", {"--config", "/tmp/a b.ini"}, TCommandLine::TAction::Run, -1, "", "/tmp/a b.ini"},
    {"ConfigWithEquals", {"--config=rel.ini"}, TCommandLine::TAction::Run, -1, "", "rel.ini"},
    // The last of several wins, as with most programs.
    {"ConfigTwice",
     {"--config", "a.ini", "--config", "b.ini"},
     TCommandLine::TAction::Run,
     -1,
     "",
     "b.ini"},
    // What a session manager and Qt users pass on is left to Qt.
    {"QtOptions",
     {"-platform", "xcb", "-session", "1234abc", "-reverse"},
     TCommandLine::TAction::Run,
     -1,
     "",
     ""},
    {"UnknownOption",
     {"--frobnicate"},
     TCommandLine::TAction::Error,
     2,
     "zindrel: Unknown option '--frobnicate'.",
     ""},
    {"MissingValue",
     {"--config"},
     TCommandLine::TAction::Error,
     2,
     "zindrel: Missing value after '--config'.",
     ""},
    {"EmptyValue", {"--config="}, TCommandLine::TAction::Error, 2, "'--config'", ""},
    {"ConfigIsAFolder",
     {"--config", "/tmp"},
     TCommandLine::TAction::Error,
     2,
     "zindrel: '/tmp' is a folder, not a settings file.",
     ""},
    {"StrayArgument",
     {"file.ini"},
     TCommandLine::TAction::Error,
     2,
     "zindrel: Unexpected argument 'file.ini'.",
     ""},
};

class CommandLineTable : public testing::TestWithParam<TCommandLineCase> {};

TEST_P(CommandLineTable, DecidesBeforeAnyWindow) {
  const TCommandLineCase& row = GetParam();
  UseLanguage(kLanguageEnglish);
  const TCommandLine parsed = ParseCommandLine(QStringList{"/usr/bin/zindrel"} + row.Arguments);
  ClearLanguage();
  EXPECT_EQ(parsed.Action, row.Action);
  EXPECT_EQ(parsed.ConfigFile, row.Config);
  if (row.Action == TCommandLine::TAction::Version) {
    EXPECT_EQ(parsed.Text, QString::fromUtf8(row.Text));
  } else {
    EXPECT_TRUE(parsed.Text.contains(QString::fromUtf8(row.Text))) << parsed.Text.toStdString();
  }
  // An error is one line.
  if (row.Action == TCommandLine::TAction::Error) {
    EXPECT_FALSE(parsed.Text.contains(QLatin1Char('\n')));
  }
  // Qt's own options stay out of the help.
  if (row.Action == TCommandLine::TAction::Help) {
    EXPECT_FALSE(parsed.Text.contains(QStringLiteral("platform")));
  }
  if (row.Action == TCommandLine::TAction::Run) {
    EXPECT_EQ(AnswerCommandLine(parsed), -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLineTable, testing::ValuesIn(kCommandLineCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A second start of settings in a process of its own (the lock is the
// process's), while this one serves the running meter's requests: true when
// it was told the meter was shown, within 5 s.
bool SecondStartIsShown(const std::string& settings, const QString& runtime) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    TSingleInstance second(settings, runtime);
    ::_exit(second.Claim(3000) == TSingleInstance::TClaim::OtherShown ? 0 : 1);
  }
  int status = -1;
  const QDeadlineTimer limit(5000);
  while (::waitpid(child, &status, WNOHANG) == 0 && !limit.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (limit.hasExpired()) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SingleInstance : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FRuntime.isValid());
    ASSERT_TRUE(FConfig.isValid());
    Settings = FConfig.path().toStdString() + "/Zindrel.ini";
  }
  QString Runtime() const { return FRuntime.path(); }

  QTemporaryDir FRuntime;
  QTemporaryDir FConfig;
  std::string Settings;
};

// A meter killed outright (here a child that takes the lock and ends without
// unlocking) leaves its lock file; the next start takes it over.
TEST_F(SingleInstance, TheLockOfAKilledMeterNeverBlocks) {
  TSingleInstance probe(Settings, Runtime());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TSingleInstance killed(Settings, Runtime());
    ::_exit(killed.Claim(0) == TSingleInstance::TClaim::First ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(QFile::exists(probe.LockPath())) << "the child left no lock behind";

  TSingleInstance next(Settings, Runtime());
  const QDeadlineTimer limit(3000);
  EXPECT_EQ(next.Claim(2000), TSingleInstance::TClaim::First);
  EXPECT_FALSE(limit.hasExpired()) << "waited on a dead owner";
}

// Two spellings of one file share the lock; another file has its own.
TEST_F(SingleInstance, TheLockFollowsTheFileNotItsSpelling) {
  const std::string folder = FConfig.path().toStdString();
  fs::create_directory(folder + "/sub");
  fs::create_directory_symlink(folder, folder + "/link");
  const TSingleInstance plain(Settings, Runtime());
  EXPECT_EQ(TSingleInstance(folder + "/sub/../Zindrel.ini", Runtime()).LockPath(),
            plain.LockPath());
  EXPECT_EQ(TSingleInstance(folder + "/link/Zindrel.ini", Runtime()).LockPath(), plain.LockPath());
  EXPECT_NE(TSingleInstance(folder + "/Other.ini", Runtime()).LockPath(), plain.LockPath());
  // A file in folders still to be made, reached through a link: the same
  // lock before and after the first save makes them.
  const std::string later = folder + "/link/new/zindrel/Zindrel.ini";
  const QString before = TSingleInstance(later, Runtime()).LockPath();
  fs::create_directories(folder + "/new/zindrel");
  EXPECT_EQ(TSingleInstance(later, Runtime()).LockPath(), before);
  EXPECT_EQ(TSingleInstance(folder + "/new/zindrel/Zindrel.ini", Runtime()).LockPath(), before);
  // A settings file that is a link to a file not made yet: the target's lock.
  fs::create_symlink("real.ini", folder + "/linked.ini");
  EXPECT_EQ(TSingleInstance(folder + "/linked.ini", Runtime()).LockPath(),
            TSingleInstance(folder + "/real.ini", Runtime()).LockPath());
}

// Where no lock can be made (a settings folder that cannot be made: a file
// stands in its place), the meter runs, and says it runs unguarded.
TEST_F(SingleInstance, NoLockAtAllRunsAndSaysSo) {
  const std::string blocker = FConfig.path().toStdString() + "/blocker";
  { std::ofstream(blocker) << "x"; }
  const std::string settings = blocker + "/zindrel/Zindrel.ini";
  TSingleInstance instance(settings, Runtime());
  testing::internal::CaptureStderr();
  const int code = ClaimSettingsFile(instance, settings);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, -1);
  EXPECT_EQ(said.rfind("Zindrel: cannot make the lock ", 0), 0u) << said;
  EXPECT_NE(said.find(settings), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// The lock sits beside the settings file, not in the runtime folder: starts
// whose environments name different runtime folders (one from a session
// with XDG_RUNTIME_DIR, one from su or cron without it), or that spell the
// file differently, still meet it, and the later start finds where to ask
// the running meter to show itself.
TEST_F(SingleInstance, StartsFromOtherEnvironmentsMeetTheSameLock) {
  QTemporaryDir otherRuntime;
  ASSERT_TRUE(otherRuntime.isValid());
  const std::string folder = FConfig.path().toStdString();
  fs::create_directory(folder + "/sub");
  fs::create_directory_symlink(folder, folder + "/link");
  TSingleInstance first(Settings, Runtime());
  ASSERT_EQ(first.Claim(0), TSingleInstance::TClaim::First);
  EXPECT_EQ(first.LockPath().toStdString(), Settings + ".lock");
  for (const std::string& spelling :
       {Settings, folder + "/sub/../Zindrel.ini", folder + "/link/Zindrel.ini"}) {
    EXPECT_EQ(TSingleInstance(spelling, otherRuntime.path()).Claim(0),
              TSingleInstance::TClaim::OtherSilent)
        << spelling;
  }

  ASSERT_TRUE(first.Listen());
  QSignalSpy shown(&first, &TSingleInstance::ShowRequested);
  EXPECT_TRUE(SecondStartIsShown(folder + "/link/Zindrel.ini", otherRuntime.path()))
      << "the second start did not reach the running meter";
  EXPECT_EQ(shown.count(), 1);

  // Released, the file is free again, also from the other environment.
  first.Release();
  EXPECT_EQ(TSingleInstance(Settings, otherRuntime.path()).Claim(0),
            TSingleInstance::TClaim::First);
}

// A second start of the same file asks the running meter to show itself and
// ends; a holder that does not listen leaves it reporting silence in time.
TEST_F(SingleInstance, ASecondStartShowsTheFirstOrFindsItSilent) {
  TSingleInstance first(Settings, Runtime());
  ASSERT_EQ(first.Claim(0), TSingleInstance::TClaim::First);

  // Not listening yet: the second start gives up after its wait.
  EXPECT_EQ(TSingleInstance(Settings, Runtime()).Claim(300), TSingleInstance::TClaim::OtherSilent);

  ASSERT_TRUE(first.Listen());
  QSignalSpy shown(&first, &TSingleInstance::ShowRequested);
  EXPECT_TRUE(SecondStartIsShown(Settings, Runtime()))
      << "the second start was not told the meter was shown";
  EXPECT_EQ(shown.count(), 1);
}

// Another user made the runtime folders' names first (/tmp is everyone's):
// the meter makes a folder of its own that nobody can take, and a second
// start still brings it forward. Without a session's runtime folder.
TEST_F(SingleInstance, ASquattedRuntimeFolderStillBringsTheMeterForward) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string uid = std::to_string(::geteuid());
  const char* user = std::getenv("USER");
  for (const std::string& name :
       {"zindrel-runtime-" + uid, std::string("runtime-") + (user != nullptr ? user : "root")}) {
    const std::string squatted = tmp.path().toStdString() + "/" + name;
    ASSERT_EQ(::mkdir(squatted.c_str(), 0777), 0);
    ::chmod(squatted.c_str(), 0777);
    // As root, the squatter is another user; otherwise a folder open to all.
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(squatted.c_str(), 65534, 65534), 0);
    }
  }
  const QByteArray oldTmp = qgetenv("TMPDIR"), oldXdg = qgetenv("XDG_RUNTIME_DIR");
  qputenv("TMPDIR", tmp.path().toLocal8Bit());
  qunsetenv("XDG_RUNTIME_DIR");
  TSingleInstance first(Settings);
  ASSERT_EQ(first.Claim(0), TSingleInstance::TClaim::First);
  EXPECT_TRUE(first.Listen());
  EXPECT_FALSE(first.ServerPath().contains(QStringLiteral("/zindrel-runtime-") +
                                           QString::fromStdString(uid) + QLatin1Char('/')))
      << first.ServerPath().toStdString();
  struct stat own {};
  const QByteArray folder = QFile::encodeName(QFileInfo(first.ServerPath()).path());
  ASSERT_EQ(::lstat(folder.constData(), &own), 0);
  EXPECT_EQ(own.st_uid, ::geteuid());
  EXPECT_EQ(own.st_mode & 0777, 0700u);
  EXPECT_TRUE(SecondStartIsShown(Settings, {}));
  first.Release();
  EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(folder))) << "the meter's folder stays behind";
  for (const auto& [name, value] : {std::pair{"TMPDIR", oldTmp}, {"XDG_RUNTIME_DIR", oldXdg}}) {
    if (value.isEmpty())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
}

// The running meter answers a show request and ignores anything else.
TEST_F(SingleInstance, AShowRequestIsAnsweredAndOtherWordsAreNot) {
  TSingleInstance first(Settings, Runtime());
  ASSERT_EQ(first.Claim(0), TSingleInstance::TClaim::First);
  ASSERT_TRUE(first.Listen());
  QSignalSpy shown(&first, &TSingleInstance::ShowRequested);

  const auto talk = [&](const QByteArray& request) {
    QLocalSocket socket;
    socket.connectToServer(first.ServerPath());
    QByteArray answer;
    const QDeadlineTimer limit(3000);
    while (socket.state() != QLocalSocket::ConnectedState && !limit.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    socket.write(request);
    while (socket.state() == QLocalSocket::ConnectedState && !limit.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      answer += socket.readAll();
    }
    return answer + socket.readAll();
  };
  EXPECT_EQ(talk("quit\n"), QByteArray());
  EXPECT_EQ(shown.count(), 0);
  EXPECT_EQ(talk("show\n"), QByteArray("shown\n"));
  EXPECT_EQ(shown.count(), 1);

  // Released, the file is free for the next start.
  first.Release();
  TSingleInstance next(Settings, Runtime());
  EXPECT_EQ(next.Claim(0), TSingleInstance::TClaim::First);
}

}  // namespace
