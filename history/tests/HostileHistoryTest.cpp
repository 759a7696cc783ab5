// SPDX-License-Identifier: MIT
// The history's files where another user can write the folder: nothing the
// writer opens is a link or a file planted there, nothing is made where a
// planted link points, and nothing blocks. Rows needing another user's
// files run as root (the other user is uid 65534).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/Error.h"
#include "history/TrafficHistory.h"
#include "history/tests/HistoryTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 65534;

struct THostileCase {
  const char* Name;
  bool NeedsRoot;
  // Plants the files in dir, for the history at path; victim is a file
  // outside that must stay as it is (or stay missing).
  std::function<void(const std::string& dir, const std::string& path, const std::string& victim)>
      Plant;
  const char* Says;  // in the message (the untranslated text)
};

void OwnLink(const std::string& target, const std::string& link, uid_t owner) {
  fs::create_symlink(target, link);
  if (owner != ::geteuid()) {
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
  }
}

TEST(HostileHistory, PlantedPathsAreNotFollowedNorMade) {
  const THostileCase cases[] = {
      {"a dangling link at the history makes no target", false,
       [](auto&, auto& path, auto& victim) { OwnLink(victim, path, ::geteuid()); }, "がありません"},
      {"a link at the lock makes no file", false,
       [](auto&, auto& path, auto& victim) { OwnLink(victim, path + ".lock", ::geteuid()); },
       ".lock"},
      {"a link at the log makes no file", false,
       [](auto&, auto& path, auto& victim) { OwnLink(victim, path + "-wal", ::geteuid()); },
       "-wal"},
      {"a FIFO at the history blocks nothing", false,
       [](auto&, auto& path, auto&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "FIFO"},
      {"another user's link to an existing file", true,
       [](auto&, auto& path, auto& victim) {
         std::ofstream(victim) << "export PATH\n";
         OwnLink(victim, path, kOtherUser);
       },
       "ほかのユーザー"},
      {"another user's file", true,
       [](auto&, auto& path, auto&) {
         std::ofstream{path};
         ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
       },
       "ほかのユーザー"},
      {"another user's folder", true,
       [](auto& dir, auto&, auto&) { ASSERT_EQ(::chown(dir.c_str(), kOtherUser, kOtherUser), 0); },
       "ほかのユーザー"},
  };
  for (const THostileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.NeedsRoot && ::geteuid() != 0) continue;
    TScratchDir scratch;
    const std::string dir = scratch.File("shared"), victim = scratch.File("victim");
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 01777);
    const std::string path = dir + "/meter-history.sqlite3";
    c.Plant(dir, path, victim);
    const bool victimWas = fs::exists(victim);
    const auto victimSize = victimWas ? fs::file_size(victim) : 0;
    const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    try {
      THistoryStore store(path, 1'700'000'000);
      ADD_FAILURE() << "opened";
    } catch (const EZDError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
    EXPECT_EQ(fs::exists(victim), victimWas);
    if (victimWas) {
      EXPECT_EQ(fs::file_size(victim), victimSize);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before)
        << "a file was made in the folder";
  }
}

}  // namespace
