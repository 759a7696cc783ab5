// SPDX-License-Identifier: MIT
// Telling a held history lock from /proc/locks, without taking it.
#include "core/LockList.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The inode must match as a whole: 12345678 and 123456 share digits with 1234567 but are other
// files. The arrow marks a process still waiting for the lock.
TEST(LockList, OnlyAHeldExclusiveFlockOfTheInodeCounts) {
  const struct {
    const char* Case;
    const char* Text;
    bool Held;
  } cases[] = {
      {"held", "2: FLOCK  ADVISORY  WRITE 1200 fd:01:1234567 0 EOF\n", true},
      {"held, last line without its end",
       "1: POSIX  ADVISORY  WRITE 8 00:19:1 0 EOF\n"
       "2: FLOCK  ADVISORY  WRITE 9 00:2f:1234567 0 EOF",
       true},
      {"a waiter, not the holder", "2: -> FLOCK  ADVISORY  WRITE 1201 fd:01:1234567 0 EOF\n",
       false},
      {"shared", "2: FLOCK  ADVISORY  READ 1200 fd:01:1234567 0 EOF\n", false},
      {"a POSIX lock", "2: POSIX  ADVISORY  WRITE 1200 fd:01:1234567 0 EOF\n", false},
      {"another inode", "2: FLOCK  ADVISORY  WRITE 1200 fd:01:12345678 0 EOF\n", false},
      {"an inode's prefix", "2: FLOCK  ADVISORY  WRITE 1200 fd:01:123456 0 EOF\n", false},
      {"no device", "2: FLOCK  ADVISORY  WRITE 1200 1234567 0 EOF\n", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FlockListed(c.Text, 1234567), c.Held) << c.Case;
}

// The kernel's own list: a lock held by another descriptor shows, and the
// test itself takes nothing (the holder keeps it exclusively).
TEST(LockList, SeesARealFlockWithoutTakingIt) {
  // mkdtemp replaces the X's in place, so the string must be writable and holds the real path
  // afterwards.
  std::string dir = (std::filesystem::temp_directory_path() / "zindrel-locks-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string lock = dir + "/h.lock", link = dir + "/link.lock";
  EXPECT_FALSE(FileLockHeld(lock)) << "missing";
  const int holder = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  EXPECT_FALSE(FileLockHeld(lock)) << "not locked";
  // A flock belongs to the open file description, so the second open below competes with this one
  // even within the same process.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(FileLockHeld(lock)) << "locked";
  const int other = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  // This attempt must fail. If it succeeded, the holder would have lost its lock during the check.
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the check left the holder its lock";
  ::close(other);
  ::close(holder);
  // Closing the holder's only descriptor released the lock, though the file still exists.
  EXPECT_FALSE(FileLockHeld(lock)) << "released";
  ASSERT_EQ(::symlink(lock.c_str(), link.c_str()), 0);
  // Nothing holds the target by now, so the answer comes from the path being a link.
  EXPECT_TRUE(FileLockHeld(link)) << "a link is never followed: the careful way";
  std::filesystem::remove_all(dir);
}

}  // namespace
