// SPDX-License-Identifier: MIT
// Finding the processes that hold sockets in a /proc laid out by the test.
#include "apptraffic/ProcScan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "apptraffic/tests/ProcFixture.h"

namespace {

TEST(ProcScan, SocketLinksGiveTheirInodesAndNothingElseDoes) {
  const struct {
    const char* Target;
    std::uint32_t Inode;
  } rows[] = {
      {"socket:[12345]", 12345},   {"socket:[4294967295]", 4294967295u},
      {"socket:[4294967296]", 0},  {"socket:[]", 0},
      {"socket:[12a]", 0},         {"socket:[12", 0},
      {"pipe:[12345]", 0},         {"/dev/null", 0},
      {"anon_inode:[eventfd]", 0}, {"", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Target);
    EXPECT_EQ(SocketInode(row.Target, std::strlen(row.Target)), row.Inode);
  }
}

class ProcScanFixture : public testing::Test {
 protected:
  void SetUp() override {
    Proc.Add(100, "0::/\n", "a", "", {{0, "/dev/null"}, {3, Socket(111)}, {4, "pipe:[5]"}});
    Proc.Add(200, "0::/\n", "b", "", {{3, Socket(222)}, {5, Socket(223)}});
    // Another user's: not ours to read, even where it could be.
    Proc.Add(300, "0::/\n", "c", "", {{3, Socket(333)}});
    ASSERT_EQ(chown((Proc.Proc() + "/300").c_str(), 65534, 65534), 0);
    // Listed, then gone before its fds were read.
    std::filesystem::create_directories(Proc.Proc() + "/400");
    // Not processes.
    std::filesystem::create_directories(Proc.Proc() + "/sys/fd");
    std::filesystem::create_symlink("100", Proc.Proc() + "/self");
  }

  TProcFixture Proc;
  TProcScan Scan{Proc.Proc(), getuid()};
  std::unordered_map<std::uint32_t, int> Found;
  std::vector<int> Alive;
};

TEST_F(ProcScanFixture, EverySocketOfTheUsersProcessesIsFound) {
  Scan.Scan({111, 223, 333, 999}, {}, Found, Alive);
  EXPECT_EQ(Found, (std::unordered_map<std::uint32_t, int>{{111, 100}, {222, 200}, {223, 200}}));
  EXPECT_EQ(Alive, (std::vector<int>{100, 200, 400}));
}

TEST_F(ProcScanFixture, TheScanStopsOnceEveryWantedSocketIsFound) {
  // The processes named first are read first: the one holding it.
  Scan.Scan({222}, {200}, Found, Alive);
  EXPECT_EQ(Scan.ProcessesRead(), 1u);
  EXPECT_EQ(Found.at(222), 200);
  // A process that left is passed over.
  Scan.Scan({111}, {999, 100}, Found, Alive);
  EXPECT_EQ(Scan.ProcessesRead(), 1u);
  EXPECT_EQ(Found.at(111), 100);
}

TEST(ProcScan, AMissingProcFindsNothing) {
  TProcScan scan("/nonexistent-proc", getuid());
  std::unordered_map<std::uint32_t, int> found{{1, 1}};
  std::vector<int> alive{1};
  scan.Scan({1}, {1}, found, alive);
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(alive.empty());
}

}  // namespace
