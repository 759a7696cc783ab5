// SPDX-License-Identifier: MIT
// zindrel-totals itself, as scripts run it: its exit statuses, one line on
// stderr for each bad input and nothing on stdout then, and reading beside
// a meter that holds the database open and in a write.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryRecorder.h"
#include "history/TrafficHistory.h"
#include "history/tests/HistoryTestSupport.h"
#include "totals/Totals.h"

namespace {

// Reads bytes without translation, both for the program's outputs and for the README. A missing
// file gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// -1 stands for a program that did not exit by itself, such as one stopped by the alarm in Run.
struct TRun {
  int Status = -1;
  std::string Out, Err;
};

// Each test lays a history at Path, by Write or by hand, and then runs the real program on it.
// Config and Path can be pointed elsewhere before a run, since Run and Write read them at each
// call.
class TotalsProgram : public testing::Test {
 public:
  // Declared first, as the initialisers of Config and Path below use it.
  TScratchDir Dir;
  std::string Config = Dir.File("meter.ini");
  std::string Path = Dir.File("meter-history.sqlite3");
  // The real time, because the program takes its own from the system clock and what is written
  // here has to count as its "today".
  std::int64_t Now = static_cast<std::int64_t>(std::time(nullptr));
  bool AsNobody = false;  // run the program as uid 65534 (root only)

  // The program with --config, in English, stdout and stderr to files.
  TRun Run(std::vector<std::string> arguments) {
    // --totals is always given, so a test lists only what it adds. The first entry is also the
    // file that execv starts.
    arguments.insert(arguments.begin(), {ZINDREL_TOTALS_PROGRAM, "--totals", "--config", Config});
    const std::string out = Dir.File("out"), err = Dir.File("err");
    const pid_t pid = fork();
    if (pid == 0) {
      // Opened before the user is changed below: the new user might not be allowed to create files
      // in the scratch folder, but it keeps descriptors that are already open.
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::setenv("LANGUAGE", "", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      // A program that hangs (on a FIFO, say) fails the test, not the suite.
      ::alarm(20);
      // The group goes first, since a process that has given up root may no longer change it. A
      // failure ends the child with 126, so the program never runs with more rights than the test
      // means it to have.
      if (AsNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
      std::vector<char*> argv;
      for (std::string& a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The alarm outlives execv, and its signal ends the program without an exit status, so a hang
    // comes back as -1 and matches no expected status.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
  }

  // Adds to a history that is already there: 900 and then 100 make 1000. Without an allowance
  // given, one set earlier stays in force. The store is closed on return.
  void Write(std::int64_t received, std::optional<TAllowance> allowance = std::nullopt) {
    THistoryStore store(Path, Now);
    THistoryRecorder recorder;
    recorder.Record("eth0", nullptr, received, 0, Now);
    recorder.SetClasses({{{"eth0", {}}, true}});
    store.Flush(recorder, Now);
    if (allowance) store.SetAllowance(*store.FindInterface({"eth0", {}}), allowance);
  }
};

// True for exactly one newline, at the very end. Empty text is ruled out before back() is called.
bool OneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

// Each bad input: the documented status, one line on stderr naming what was
// wrong, nothing on stdout (no partial JSON).
TEST_F(TotalsProgram, BadInputGivesOneLineAndItsStatus) {
  // The cases run from a bad command line through a history that is missing to one that cannot be
  // read, each with its own status. Where the command line is at fault a good history is in place,
  // so nothing else can be the reason for the refusal.
  const struct {
    const char* Case;
    // A plain function pointer, which lambdas without captures convert to. The fixture comes as an
    // argument instead, and its members are public for that.
    void (*Prepare)(TotalsProgram&);
    std::vector<std::string> Arguments;
    int Status;
    const char* Names;  // what the line must name
  } cases[] = {
      {"unknown option",
       [](TotalsProgram& t) { t.Write(10); },
       {"--json", "--bogus"},
       kTotalsUsage,
       "'--bogus'"},
      {"missing value",
       [](TotalsProgram& t) { t.Write(10); },
       {"--days"},
       kTotalsUsage,
       "'--days'"},
      {"bad count", [](TotalsProgram& t) { t.Write(10); }, {"--days", "0"}, kTotalsUsage, "'0'"},
      {"two formats",
       [](TotalsProgram& t) { t.Write(10); },
       {"--json", "--csv"},
       kTotalsUsage,
       "--csv"},
      {"no database", [](TotalsProgram&) {}, {"--json"}, kTotalsNoHistory, "meter-history.sqlite3"},
      {"empty database",
       [](TotalsProgram& t) { THistoryStore(t.Path, t.Now); },
       {"--json"},
       kTotalsNoHistory,
       "meter-history.sqlite3"},
      {"missing interface",
       [](TotalsProgram& t) { t.Write(10); },
       {"--json", "--interface", "wlan9"},
       kTotalsNoHistory,
       "'wlan9'"},
      {"damaged file",
       [](TotalsProgram& t) { std::ofstream(t.Path) << std::string(4096, 'x'); },
       {"--json"},
       kTotalsUnreadable,
       "meter-history.sqlite3"},
      {"newer schema",
       [](TotalsProgram& t) {
         // A good history first, so that the version number is the only thing the program can
         // object to.
         t.Write(10);
         TOtherConnection(t.Path).Exec("PRAGMA user_version=" +
                                       std::to_string(THistoryStore::kSchemaVersion + 1));
       },
       {"--json"},
       kTotalsUnreadable,
       "newer"},
      {"unreadable file",
       [](TotalsProgram& t) {
         t.Write(10);
         // A folder in the file's place cannot be read as a file even by root, whom permission
         // bits would not stop. The file has to go first, as a folder cannot be made over it.
         std::filesystem::remove(t.Path);
         std::filesystem::create_directory(t.Path);
       },
       {"--json"},
       kTotalsUnreadable,
       "meter-history.sqlite3"},
      // Hostile files: each ends at once with its status and says what it is.
      {"a FIFO blocks no open",
       [](TotalsProgram& t) { ASSERT_EQ(::mkfifo(t.Path.c_str(), 0600), 0); },
       {"--json"},
       kTotalsUnreadable,
       "not a regular file (a FIFO)"},
      {"a link to a FIFO blocks no open",
       [](TotalsProgram& t) {
         ::unlink(t.Dir.File("fifo").c_str());
         // The loop below clears only Path and the names beside it, not this target, so it is
         // unlinked just before. mkfifo fails on a name that exists.
         ASSERT_EQ(::mkfifo(t.Dir.File("fifo").c_str(), 0600), 0);
         std::filesystem::create_symlink(t.Dir.File("fifo"), t.Path);
       },
       {},
       kTotalsUnreadable,
       "not a regular file (a FIFO)"},
      {"a link to /dev/urandom is no older format",
       [](TotalsProgram& t) { std::filesystem::create_symlink("/dev/urandom", t.Path); },
       {"--csv"},
       kTotalsUnreadable,
       "not a regular file (a device)"},
      {"an empty file is no older format",
       [](TotalsProgram& t) { std::ofstream{t.Path}; },
       {"--json"},
       kTotalsUnreadable,
       "not a traffic history: it is empty"},
      {"text is not a database",
       [](TotalsProgram& t) { std::ofstream(t.Path) << "[Main]\nAdapter=1\n"; },
       {"--json"},
       kTotalsUnreadable,
       "not a traffic history: it is not an SQLite database"},
      {"another program's database",
       [](TotalsProgram& t) { TOtherConnection(t.Path).Exec("CREATE TABLE notes(text)"); },
       {"--json"},
       kTotalsUnreadable,
       "not a traffic history: it holds no tables of Zindrel"},
      {"one damaged page is no success",
       [](TotalsProgram& t) {
         t.Write(10);
         // Past the first page (the header): a b-tree page of the tables.
         std::fstream f(t.Path, std::ios::in | std::ios::out | std::ios::binary);
         // Bytes 4104 to 4703 are overwritten. The file's header stays whole, so it still looks
         // like an SQLite database and the damage shows only when that page is read.
         f.seekp(4096 + 8);
         f << std::string(600, '\xa5');
       },
       {"--json"},
       kTotalsUnreadable,
       "damaged; run PRAGMA quick_check"},
      {"a writable FIFO beside it as its log",
       [](TotalsProgram& t) {
         t.Write(10);
         // "-wal" is the name under which SQLite looks for the database's log, so opening the
         // database could block on this FIFO although the main file is sound.
         ASSERT_EQ(::mkfifo((t.Path + "-wal").c_str(), 0600), 0);
       },
       {"--json"},
       kTotalsUnreadable,
       "meter-history.sqlite3-wal is not a regular file (a FIFO)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    // A case may have left a file, a folder, a FIFO or a link here. Of a link only the link itself
    // is removed, so /dev/urandom is not touched.
    std::filesystem::remove_all(Path);
    for (const char* suffix : {"-wal", "-shm", ".lock"}) std::filesystem::remove(Path + suffix);
    // After the clean-up and before the run: each preparation counts on finding the names free.
    c.Prepare(*this);
    const TRun run = Run(c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_TRUE(run.Out.empty()) << run.Out;
    EXPECT_TRUE(OneLine(run.Err)) << run.Err;
    EXPECT_NE(run.Err.find(c.Names), std::string::npos) << run.Err;
    // rfind from position 0 can match only at the start, so this checks the prefix without
    // searching the rest of the line.
    EXPECT_EQ(run.Err.rfind("zindrel: ", 0), 0u) << run.Err;
  }
}

// A meter holds the database (its lock, and a write in progress): the
// totals read what was committed, and change nothing.
TEST_F(TotalsProgram, ReadsBesideAWritingMeter) {
  Write(1000);
  // Kept open until the test ends, so the program meets a database that another process is using.
  THistoryStore meter(Path, Now);
  TOtherConnection other(Path);
  // BEGIN IMMEDIATE takes the write lock at once, and the 5 is not committed. The program must
  // neither wait for this write nor see it, so 1000 is the right answer below. Had the statement
  // failed, the test would prove nothing, hence the assertion.
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; UPDATE traffic SET received = 5"), SQLITE_OK);
  const TRun run = Run({"--json", "--interface", "eth0"});
  // Only after the program has ended, so the write was in progress for its whole run.
  other.Exec("ROLLBACK");
  ASSERT_EQ(run.Status, kTotalsOk) << run.Err;
  EXPECT_TRUE(run.Err.empty()) << run.Err;
  const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object();
  EXPECT_EQ(doc["interfaces"][0]["today"]["received"].toInteger(), 1000) << run.Out;
}

// With no meter running, a reader takes the file as it lies: in a folder it
// may not write, and leaving no -wal or -shm behind.
TEST_F(TotalsProgram, ReadsAtRestWithoutWritingBesideIt) {
  const std::string folder = Dir.File("shared");
  std::filesystem::create_directory(folder);
  // Config and Path move to a folder of their own, while the program's outputs stay in the scratch
  // folder. That way the history's folder can be closed to writing without hindering Run.
  Config = folder + "/meter.ini";
  Path = folder + "/meter-history.sqlite3";
  Write(1000);
  // Closing the store in Write has to have removed the log. Only then does a -wal found at the end
  // come from the reader.
  ASSERT_FALSE(std::filesystem::exists(Path + "-wal"));
  ::chmod(Dir.Path().c_str(), 0755);
  ::chmod(Path.c_str(), 0644);
  ::chmod(folder.c_str(), 0555);
  // Permission bits do not hold root back, so under root the program is run as another user. For
  // anyone else the 0555 above is enough.
  AsNobody = ::geteuid() == 0;
  const TRun run = Run({"--json"});
  // Put back before the assertions, because a failed ASSERT_EQ leaves the test at once and would
  // skip it. Files cannot be deleted from a folder that has no write permission.
  AsNobody = false;
  ::chmod(folder.c_str(), 0755);
  ASSERT_EQ(run.Status, kTotalsOk) << run.Err;
  const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object();
  EXPECT_EQ(doc["interfaces"][0]["today"]["received"].toInteger(), 1000) << run.Out;
  // The lock is the writer's, left from Write.
  for (const char* suffix : {"-wal", "-shm"})
    EXPECT_FALSE(std::filesystem::exists(Path + suffix)) << suffix;
}

// Counts no link reaches, from an edited file: held at the limit, never
// wrapped to a negative total.
TEST_F(TotalsProgram, HugeCountsSaturate) {
  {
    // In a block of its own, so the store is closed before another connection edits the table.
    THistoryStore store(Path, Now);
    THistoryRecorder recorder;
    recorder.Record("eth0", nullptr, 10, 10, Now);
    recorder.Record("eth1", nullptr, 10, 10, Now);
    recorder.SetClasses({{{"eth0", {}}, true}, {{"eth1", {}}, true}});
    store.Flush(recorder, Now);
  }
  // Sets every row, so both interfaces hold the largest signed 64-bit value as received and 1 as
  // sent.
  TOtherConnection(Path).Exec("UPDATE traffic SET received = 9223372036854775807, sent = 1");
  const TRun run = Run({"--json", "--interface", ":physical"});
  ASSERT_EQ(run.Status, kTotalsOk) << run.Err;
  const QJsonObject today = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out))
                                .object()["interfaces"][0]["today"]
                                .toObject();
  // Adding the two interfaces would overflow, so the sum stays at the maximum. The 2 sent below
  // shows that both were in fact added.
  EXPECT_EQ(today["received"].toInteger(), std::numeric_limits<std::int64_t>::max()) << run.Out;
  EXPECT_EQ(today["sent"].toInteger(), 2) << run.Out;
  // The table is written by other code than the JSON and has to cope with the same counts.
  EXPECT_EQ(Run({}).Status, kTotalsOk);
}

// 900 of 1000 bytes is 90 % and still gives the ordinary status. The second Write brings the total
// to exactly 1000, and reaching the limit already counts as past it.
TEST_F(TotalsProgram, CheckAllowanceStatus) {
  Write(900, TAllowance{1000, 1, 0, 0});
  EXPECT_EQ(Run({"--check-allowance"}).Status, kTotalsOk);
  Write(100);
  const TRun past = Run({"--check-allowance", "--json"});
  EXPECT_EQ(past.Status, kTotalsAllowancePast) << past.Err;
  // A used-up allowance is an answer and not an error: the status alone tells of it, stderr stays
  // empty and the JSON is printed as usual.
  EXPECT_TRUE(past.Err.empty()) << past.Err;
  EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(past.Out)).isObject()) << past.Out;
}

// No history is written first, so the help must be answered before any database is looked for.
TEST_F(TotalsProgram, HelpNeedsNoHistory) {
  const TRun run = Run({"--help"});
  EXPECT_EQ(run.Status, kTotalsOk);
  EXPECT_NE(run.Out.find("--check-allowance"), std::string::npos) << run.Out;
  EXPECT_TRUE(run.Err.empty());
}

// The README's examples in its "Scripts" section, run as they stand, with
// `zindrel` reading this test's history (and notify-send telling stdout).
TEST_F(TotalsProgram, TheReadmesScriptsRunAsWritten) {
  // The README's snippets need jq. Where the shell does not find it the test is skipped, not
  // failed.
  if (std::system("command -v jq > /dev/null") != 0) GTEST_SKIP() << "jq is not installed";
  {
    THistoryStore store(Path, Now);
    THistoryRecorder recorder;
    recorder.Record("eth0", nullptr, 1000, 10, Now);
    recorder.Record("wlan0", nullptr, 500, 5, Now);
    recorder.SetClasses({{{"eth0", {}}, true}, {{"wlan0", {}}, true}});
    store.Flush(recorder, Now);
    // wlan0 has 500 bytes received and 5 sent against a limit of 400, so its allowance is past
    // before the first snippet runs. eth0 gets none.
    store.SetAllowance(*store.FindInterface({"wlan0", {}}), TAllowance{400, 1, 0, 0});
  }
  const std::string readme = ReadAll(ZINDREL_SOURCE_DIR "/README.md");
  const std::size_t from = readme.find("\n## Scripts\n");
  ASSERT_NE(from, std::string::npos);
  // The search for the next heading starts one character on, so it does not find this one again.
  // If the section is the last, the length is larger than what is left and substr stops at the end
  // of the text.
  const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
  std::vector<std::string> snippets;
  for (std::size_t at = section.find("```sh\n"); at != std::string::npos;
       at = section.find("```sh\n", at)) {
    // Steps over the opening fence, which is six characters with its newline. The text up to the
    // closing fence is the snippet, and the search goes on from there.
    at += 6;
    const std::size_t end = section.find("```\n", at);
    snippets.push_back(section.substr(at, end - at));
    at = end;
  }
  // In the order of the README. The snippets share one history and the last reports a limit of
  // 50.0 GB for wlan0 instead of the 400 bytes set above, so the order counts.
  const std::string expected[] = {
      "eth0 1000 10\nwlan0 500 5\n",
      "126.25\n",  // 505 of 400 bytes
      "NOTIFY Zindrel A data allowance has reached its last threshold\n",
      "Allowance of wlan0: 50.0 GB, reset on day 1 of each month, thresholds 50,80,100 %.\n"
      ":physical has no allowance.\n",
  };
  // Stops here when the README gains or loses a snippet, since the loop below uses one index for
  // both lists.
  ASSERT_EQ(snippets.size(), std::size(expected));
  ::setenv("ZINDREL_TOTALS", ZINDREL_TOTALS_PROGRAM, 1);
  ::setenv("ZINDREL_CONFIG", Config.c_str(), 1);
  for (std::size_t i = 0; i < snippets.size(); ++i) {
    SCOPED_TRACE(snippets[i]);
    // The two shell functions take the place of the commands of the same name, so the README's
    // text runs unaltered on this test's program and history.
    const std::string script =
        "zindrel() { \"$ZINDREL_TOTALS\" --config \"$ZINDREL_CONFIG\" \"$@\"; }\n"
        "notify-send() { echo \"NOTIFY $*\"; }\n" +
        snippets[i];
    // The stream is a temporary and closes at the end of the line, so the script is complete
    // before bash reads it.
    std::ofstream(Dir.File("snippet.sh")) << script;
    // With -e a failing command ends the script, and with -u so does an unset variable. Errors are
    // sent into the same output, so an unexpected message fails the comparison.
    const std::string command = "LC_ALL=C.UTF-8 bash -eu " + Dir.File("snippet.sh") + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      output.append(buffer, n);
    // Called after the pipe has been read to its end. It waits for bash and gives its wait status,
    // which is 0 only for an exit with 0.
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, expected[i]);
  }
}

}  // namespace
