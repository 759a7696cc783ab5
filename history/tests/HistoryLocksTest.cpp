// SPDX-License-Identifier: MIT
// Closing any descriptor of a file drops all of a process's POSIX locks on
// it, SQLite's included: the checks and readers of a history must leave the
// locks of the same process's writer in place, or another program closing
// last would take the writer's write-ahead log with it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "history/HistoryFileCheck.h"
#include "history/TrafficHistory.h"
#include "history/tests/HistoryTestSupport.h"

namespace {

// This process's POSIX locks on the file at path, as the kernel lists them.
int PosixLocksOn(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  std::ifstream locks("/proc/locks");
  const std::string pid = std::to_string(::getpid());
  const std::string inode = ":" + std::to_string(st.st_ino);
  int count = 0;
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, kind, advisory, mode, owner, file;
    words >> number >> kind;
    if (kind == "->") words >> kind;  // a waiter
    words >> advisory >> mode >> owner >> file;
    if (kind == "POSIX" && owner == pid && file.size() > inode.size() &&
        file.compare(file.size() - inode.size(), inode.size(), inode) == 0)
      ++count;
  }
  return count;
}

TEST(HistoryLocks, ChecksAndReadersLeaveTheWritersLocks) {
  TScratchDir dir;
  const std::string path = dir.File(THistoryStore::kFileName);
  THistoryStore writer(path, 0);
  THistoryRecorder recorder;
  recorder.Record("eth0", nullptr, 100, 10, 1'700'000'000);
  writer.Flush(recorder, 1'700'000'000);
  const int held = PosixLocksOn(path);
  ASSERT_GT(held, 0) << "the writer holds a lock on its database";

  CheckHistoryFile(path, THistoryAccess::Reader);
  EXPECT_EQ(PosixLocksOn(path), held) << "a reader's check";
  CheckHistoryFile(path, THistoryAccess::Writer);
  EXPECT_EQ(PosixLocksOn(path), held) << "a writer's check";
  { THistoryStore reader(path, THistoryStore::kReadOnly); }
  EXPECT_EQ(PosixLocksOn(path), held) << "a reader opened and closed beside it";
  { THistoryStore beside(path, THistoryStore::kBesideWriter); }
  EXPECT_EQ(PosixLocksOn(path), held) << "a settings writer opened and closed beside it";
}

}  // namespace
