// SPDX-License-Identifier: MIT
// "zindrel --allowance" as scripts run it (the program itself, against real
// SQLite files): what each command line stores, the status and one line of
// each refusal with nothing changed, and a running keeper taking a change
// up at its next flush without telling a threshold twice.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryRecorder.h"
#include "history/TrafficHistory.h"
#include "history/tests/HistoryTestSupport.h"
#include "historyview/HistoryKeeper.h"
#include "links/Links.h"
#include "totals/Totals.h"

namespace {

// A file that cannot be opened reads as an empty string, so a child that failed before opening its
// outputs looks as silent as one that printed nothing. Only the status tells the two apart.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Status stays -1 for a child that a signal ended, so a crash never reads as an exit status.
struct TRun {
  int Status = -1;
  std::string Out, Err;
};

// The tests drive the program as a separate process and look at the result through the database
// file, not through shared objects. Write prepares the file, Run starts the program and waits for
// its end, and Stored reads back what is on disk.
class AllowanceCommand : public testing::Test {
 public:
  // Must stay the first member: Config and Path call it in their initialisers, and members are
  // initialised in the order they are declared.
  TScratchDir Dir;
  std::string Config = Dir.File("meter.ini");
  // The program is never given this path. It gets Config alone and has to arrive at the history
  // beside it, so meter.ini goes with meter-history.sqlite3.
  std::string Path = Dir.File("meter-history.sqlite3");
  // Taken once per test, so the store, the recorder and the keeper's clock all work at the same
  // moment.
  std::int64_t Now = static_cast<std::int64_t>(std::time(nullptr));

  // The program with --config, in English, stdout and stderr to files.
  TRun Run(std::vector<std::string> arguments) {
    // The program's path goes first because it serves twice: as argv[0] and as the file that execv
    // starts. The vector is this call's own copy, so the caller's case table is left as it was.
    arguments.insert(arguments.begin(), {ZINDREL_TOTALS_PROGRAM, "--config", Config});
    const std::string out = Dir.File("out"), err = Dir.File("err");
    const pid_t pid = fork();
    if (pid == 0) {
      // O_TRUNC matters because every run in a test uses the same two file names; without it a
      // short output would keep the tail of a longer one before it.
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::setenv("LANGUAGE", "", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      // These pointers lead into the strings of arguments, which must not change from here until
      // execv. The list has to end in a null pointer, as execv takes no count.
      std::vector<char*> argv;
      for (std::string& a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Both files are read after waitpid, when the child can write no more. An exec that failed
    // shows as 127.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
  }

  // A history with eth0 and wlan0, as a meter leaves it.
  void Write(std::optional<TAllowance> eth0 = std::nullopt) {
    // The store is local, so it is destroyed when Write returns, before a test starts the program
    // on the file.
    THistoryStore store(Path, Now);
    THistoryRecorder recorder;
    recorder.Record("eth0", nullptr, 1000, 0, Now);
    recorder.Record("wlan0", nullptr, 500, 0, Now);
    store.Flush(recorder, Now);
    // The result of FindInterface is used unchecked, which holds only because the flush above has
    // just stored eth0. Without an allowance given, none is set.
    if (eth0) store.SetAllowance(*store.FindInterface({"eth0", {}}), eth0);
  }
  // Opens the file anew at each call, so it sees what was committed and not what some object
  // remembers. The group of physical interfaces is no single interface and is asked for by its own
  // call. For other names the interface must already be in the history, as the lookup is used
  // unchecked.
  std::optional<TAllowance> Stored(const char* name) {
    THistoryStore store(Path, THistoryStore::kReadOnly);
    if (std::string(name) == kAllPhysicalName) return store.GroupAllowance(kAllPhysicalName);
    return store.Allowance(*store.FindInterface({name, {}}));
  }
};

// The emptiness check comes first because back() needs a character. "a\n" passes, while "a" and
// "a\nb\n" fail.
bool OneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

// Announced in the present period up to 80 %: kept by a change of the
// thresholds alone, dropped by another limit or day.
const TAllowance kAnnounced{50'000'000'000, 1, 1'700'000'000, 80, {80, 100}};

// Units are decimal: 50GB is stored as 50'000'000'000 bytes and 1.5TB as 1'500'000'000'000. A list
// is stored sorted and without its spaces, so "100, 50,80" becomes 50, 80, 100. In the expected
// values the third and fourth numbers are what was announced: they go to 0 when the limit or the
// day changes and stay when only the thresholds do.
TEST_F(AllowanceCommand, WhatEachCommandLineStores) {
  const struct {
    const char* Case;
    // With nullopt the history still holds eth0, only without an allowance.
    std::optional<TAllowance> Before;  // eth0's
    std::vector<std::string> Arguments;
    // Need not be the interface on the command line: the last case clears wlan0 and reads eth0, to
    // show that the change keeps to its own interface.
    const char* Name;                // whose allowance to read after
    std::optional<TAllowance> Want;  // what it is then
  } cases[] = {
      {"new, default thresholds",
       std::nullopt,
       {"--allowance", "eth0", "--limit", "50GB", "--reset-day", "1"},
       "eth0",
       TAllowance{50'000'000'000, 1, 0, 0, {80, 100}}},
      {"with = and a list",
       std::nullopt,
       {"--allowance=eth0", "--limit=500MB", "--reset-day=15", "--thresholds=100, 50,80"},
       "eth0",
       TAllowance{500'000'000, 15, 0, 0, {50, 80, 100}}},
      {"all physical interfaces",
       std::nullopt,
       {"--allowance", ":physical", "--limit", "1.5TB", "--reset-day", "31"},
       ":physical",
       TAllowance{1'500'000'000'000, 31, 0, 0, {80, 100}}},
      {"the thresholds alone keep what was announced",
       kAnnounced,
       {"--allowance", "eth0", "--limit", "50 GB", "--reset-day", "1", "--thresholds",
        "50,80,90,100"},
       "eth0",
       TAllowance{50'000'000'000, 1, 1'700'000'000, 80, {50, 80, 90, 100}}},
      {"another limit is announced afresh, its thresholds kept",
       TAllowance{50'000'000'000, 1, 1'700'000'000, 80, {50, 100}},
       {"--allowance", "eth0", "--limit", "60GB", "--reset-day", "1"},
       "eth0",
       TAllowance{60'000'000'000, 1, 0, 0, {50, 100}}},
      {"another day is announced afresh",
       kAnnounced,
       {"--allowance", "eth0", "--limit", "50GB", "--reset-day", "2"},
       "eth0",
       TAllowance{50'000'000'000, 2, 0, 0, {80, 100}}},
      {"the same again changes nothing",
       kAnnounced,
       {"--allowance", "eth0", "--limit", "50GB", "--reset-day", "1"},
       "eth0",
       kAnnounced},
      {"cleared", kAnnounced, {"--allowance", "eth0", "--clear"}, "eth0", std::nullopt},
      {"cleared where there was none",
       std::nullopt,
       {"--allowance", "eth0", "--clear"},
       "eth0",
       std::nullopt},
      {"another interface's stays",
       kAnnounced,
       {"--allowance", "wlan0", "--clear"},
       "eth0",
       kAnnounced},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    // Each case starts from no database at all. The files beside it go too, since a log left from
    // the last case does not belong to the new database. Removing a name that is not there is no
    // error.
    for (const char* suffix : {"", "-wal", "-shm", ".lock"}) std::filesystem::remove(Path + suffix);
    Write(c.Before);
    const TRun run = Run(c.Arguments);
    EXPECT_EQ(run.Status, kTotalsOk) << run.Err;
    EXPECT_TRUE(run.Err.empty()) << run.Err;
    // Clearing an allowance that was never set also succeeds and says so in one line.
    EXPECT_TRUE(OneLine(run.Out)) << run.Out;
    EXPECT_EQ(Stored(c.Name), c.Want);
  }
}

// Each bad input: its status, one line on stderr naming what was wrong,
// nothing on stdout, and the stored allowance as it was.
TEST_F(AllowanceCommand, BadInputGivesOneLineAndChangesNothing) {
  // The limits are tried from both sides: 99MB is refused here, while the keeper test below sets
  // 100MB. Days are refused at 0 and 32, and the table above takes 1 and 31. An unknown interface
  // has a status of its own, as the command line itself is well formed.
  const struct {
    const char* Case;
    std::vector<std::string> Arguments;
    int Status;
    // Text the line on stderr must contain, quotes included: the value where a value is bad, the
    // option where one is missing, unknown or out of place.
    const char* Names;
  } cases[] = {
      {"no unit",
       {"--allowance", "eth0", "--limit", "50", "--reset-day", "1"},
       kTotalsUsage,
       "'50'"},
      {"binary unit",
       {"--allowance", "eth0", "--limit", "50GiB", "--reset-day", "1"},
       kTotalsUsage,
       "'50GiB'"},
      {"below the window's range",
       {"--allowance", "eth0", "--limit", "99MB", "--reset-day", "1"},
       kTotalsUsage,
       "'99MB'"},
      {"above it",
       {"--allowance", "eth0", "--limit", "1000001GB", "--reset-day", "1"},
       kTotalsUsage,
       "'1000001GB'"},
      {"day 0", {"--allowance", "eth0", "--limit", "5GB", "--reset-day", "0"}, kTotalsUsage, "'0'"},
      {"day 32",
       {"--allowance", "eth0", "--limit", "5GB", "--reset-day", "32"},
       kTotalsUsage,
       "'32'"},
      {"a threshold out of range",
       {"--allowance", "eth0", "--limit", "5GB", "--reset-day", "1", "--thresholds", "0,100"},
       kTotalsUsage,
       "'0,100'"},
      {"an empty list",
       {"--allowance", "eth0", "--limit", "5GB", "--reset-day", "1", "--thresholds="},
       kTotalsUsage,
       "'--thresholds'"},
      {"no day", {"--allowance", "eth0", "--limit", "5GB"}, kTotalsUsage, "'--reset-day'"},
      {"no name", {"--allowance"}, kTotalsUsage, "'--allowance'"},
      {"clear and set",
       {"--allowance", "eth0", "--clear", "--limit", "5GB"},
       kTotalsUsage,
       "'--clear'"},
      {"beside the read-only totals",
       {"--totals", "--allowance", "eth0", "--clear"},
       kTotalsUsage,
       "'--totals'"},
      {"unknown option", {"--allowance", "eth0", "--clear", "--bogus"}, kTotalsUsage, "'--bogus'"},
      {"unknown interface",
       {"--allowance", "wlan9", "--limit", "5GB", "--reset-day", "1"},
       kTotalsNoHistory,
       "'wlan9'"},
  };
  // Written once for all cases, since none may change it. kAnnounced also carries an announced 80
  // %, so a refusal that reset only that part would be noticed.
  Write(kAnnounced);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const TRun run = Run(c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_TRUE(run.Out.empty()) << run.Out;
    EXPECT_TRUE(OneLine(run.Err)) << run.Err;
    EXPECT_NE(run.Err.find(c.Names), std::string::npos) << run.Err;
    // Read from the file after each run, so the first case that changes anything is the one named
    // in the trace.
    EXPECT_EQ(Stored("eth0"), kAnnounced);
  }
}

// Two states of the history itself, not of the command line: first no file at all, then a valid
// one whose version number is raised.
TEST_F(AllowanceCommand, NoHistoryAndANewerOneAreRefused) {
  TRun run = Run({"--allowance", "eth0", "--clear"});
  EXPECT_EQ(run.Status, kTotalsNoHistory) << run.Err;
  EXPECT_TRUE(OneLine(run.Err)) << run.Err;
  EXPECT_FALSE(std::filesystem::exists(Path)) << "no history is made";
  Write();
  // user_version is the number SQLite keeps in the file's header for the program's own use. One
  // above kSchemaVersion is enough to count as newer, though the tables are still the ones Write
  // made. The connection is a temporary and is gone before the program starts.
  TOtherConnection(Path).Exec("PRAGMA user_version=" +
                              std::to_string(THistoryStore::kSchemaVersion + 1));
  run = Run({"--allowance", "eth0", "--clear"});
  EXPECT_EQ(run.Status, kTotalsUnreadable) << run.Err;
  EXPECT_NE(run.Err.find("newer"), std::string::npos) << run.Err;
}

// Write is not called, so there is no database to open. The help goes to stdout and counts as
// success.
TEST_F(AllowanceCommand, HelpNeedsNoHistory) {
  const TRun run = Run({"--allowance", "--help"});
  EXPECT_EQ(run.Status, kTotalsOk) << run.Err;
  EXPECT_NE(run.Out.find("--reset-day"), std::string::npos) << run.Out;
}

// A keeper writing the history (as a meter does, its lock held): a limit
// set from the command line is checked at its next flush and told once;
// a later change of the thresholds alone tells nothing already told, and
// the keeper's own record of what it told never overwrites the change.
TEST_F(AllowanceCommand, ARunningWriterTakesAChangeUpAtItsNextFlush) {
  // The clock is held at Now, so everything recorded below falls in the same period.
  THistoryKeeper keeper(Path, 60'000, [this] { return Now; });
  ASSERT_TRUE(keeper.Open());
  // Connected before the first flush, so no notice can go by uncounted.
  QSignalSpy notes(&keeper, &THistoryKeeper::Notify);
  keeper.Record("eth0", nullptr, 85'000'000, 0);
  ASSERT_TRUE(keeper.FlushAndWait());
  // The 85 MB are stored, but without an allowance there is no threshold to reach.
  EXPECT_EQ(notes.count(), 0);

  TRun run = Run({"--allowance", "eth0", "--limit", "100MB", "--reset-day", "1"});
  ASSERT_EQ(run.Status, kTotalsOk) << run.Err;
  ASSERT_TRUE(keeper.FlushAndWait());
  // 85'000'000 of 100'000'000 bytes is 85 %, past the default 80 and short of 100, so one notice
  // is due.
  ASSERT_EQ(notes.count(), 1);
  // The second argument of the first signal is the text that names the threshold.
  EXPECT_TRUE(notes[0][1].toString().contains(QStringLiteral("80 %")))
      << notes[0][1].toString().toStdString();
  // Nothing was recorded in between, so this flush meets the same 85 % and must find 80 already
  // told.
  ASSERT_TRUE(keeper.FlushAndWait());
  EXPECT_EQ(notes.count(), 1) << "told again";

  // 0.1GB is the same 100'000'000 bytes as 100MB, so to the program only the thresholds change.
  // The new 50 lies below the 80 already told and must stay silent.
  run = Run(
      {"--allowance", "eth0", "--limit", "0.1GB", "--reset-day", "1", "--thresholds", "50,80,100"});
  ASSERT_EQ(run.Status, kTotalsOk) << run.Err;
  ASSERT_TRUE(keeper.FlushAndWait());
  EXPECT_EQ(notes.count(), 1) << "50 % or 80 % told again";

  keeper.Record("eth0", nullptr, 15'000'000, 0);
  ASSERT_TRUE(keeper.FlushAndWait());
  // 85 MB and 15 MB make exactly the limit, so reaching a threshold is enough and it need not be
  // passed.
  ASSERT_EQ(notes.count(), 2);
  const std::optional<TAllowance> stored = Stored("eth0");
  ASSERT_TRUE(stored);
  // Limit and list are the command line's, while the percentage below is the keeper's: both
  // writers' changes are in one stored allowance.
  EXPECT_EQ(stored->LimitBytes, 100'000'000);
  EXPECT_EQ(stored->Thresholds, (std::vector<int>{50, 80, 100}));
  EXPECT_EQ(stored->NotifiedPercent, 100);
}

}  // namespace
