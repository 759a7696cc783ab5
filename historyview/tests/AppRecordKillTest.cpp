// SPDX-License-Identifier: MIT
// Recording per application, killed with SIGKILL at random moments: the
// database always opens, the applications' bytes add up to the
// interface's (both go in one transaction; a flush may fall between a
// step's two records, so the interface may be one step ahead), and nothing
// a finished flush wrote is lost, so at most one flush period goes with the
// process.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "history/TrafficHistory.h"
#include "history/tests/HistoryTestSupport.h"

extern char** environ;

namespace {

struct TRun {
  long long Recorded = 0;  // what the child recorded before it died
  long long Flushed = 0;   // what its last finished flush had been asked with
  int Flushes = 0;
};

// Runs the child until it reported `flushes` finished flushes and then
// `steps` more steps, and kills it.
TRun RunAndKill(const std::string& database, int flushes, int steps) {
  TRun run;
  int out[2];
  if (pipe(out) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string child = ZINDREL_APP_RECORD_CHILD, flushMs = "100";
  char* argv[] = {child.data(), const_cast<char*>(database.c_str()), flushMs.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, child.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return run;
  }
  std::FILE* lines = fdopen(out[0], "r");
  char kind = 0;
  long long value = 0;
  int after = 0;
  bool killed = false;
  // Read to the end: the lines written before the kill still come.
  while (std::fscanf(lines, " %c %lld", &kind, &value) == 2) {
    if (kind == 'R') {
      run.Recorded = value;
      if (run.Flushes >= flushes && ++after > steps && !killed) {
        ::kill(pid, SIGKILL);
        killed = true;
      }
    } else if (kind == 'F') {
      run.Flushed = value;
      ++run.Flushes;
    }
  }
  std::fclose(lines);
  if (!killed) ::kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return run;
}

TEST(AppRecordKill, AKilledMeterLosesAtMostTheLastFlushPeriod) {
  TScratchDir dir;
  const std::string database = dir.File(THistoryStore::kFileName);
  std::mt19937 random(std::random_device{}());
  long long before = 0, gapBefore = 0;
  for (int round = 0; round < 5; ++round) {
    const TRun run =
        RunAndKill(database, 1 + static_cast<int>(random() % 3), static_cast<int>(random() % 25));
    ASSERT_GE(run.Flushes, 1) << "round " << round << ": the child never flushed";
    TOtherConnection db(database);
    ASSERT_EQ(db.Text("PRAGMA quick_check"), "ok") << "round " << round;
    const long long apps =
        db.Int("SELECT TOTAL(received) FROM app_traffic WHERE interface = 'eth0'");
    const long long interface = db.Int(
        "SELECT TOTAL(t.received) FROM traffic AS t JOIN "
        "interfaces AS i ON i.id = t.interface_id WHERE "
        "i.name = 'eth0' AND i.address = '02:00:00:00:00:01'");
    const long long stored = apps - before;
    // A step records the interface, then its applications: a flush that
    // came between the two leaves the interface one step (1000) ahead. Each
    // kill may do so once, so the allowance is per round, not for the sum.
    const long long gap = interface - apps;
    EXPECT_TRUE(gap == gapBefore || gap == gapBefore + 1000)
        << "round " << round << ": applications " << apps << ", interface "
        << interface << ", interface ahead by " << gapBefore << " before this round";
    EXPECT_GE(stored, run.Flushed) << "round " << round << ": a finished flush was lost";
    EXPECT_LE(stored, run.Recorded) << "round " << round;
    std::printf("round %d: recorded %lld, stored %lld, lost %lld\n", round, run.Recorded, stored,
                run.Recorded - stored);
    before = apps;
    gapBefore = gap;
  }
}

}  // namespace
