// SPDX-License-Identifier: MIT
#include "core/FolderList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Tests the listing of sub-folders on a real directory tree and the lookup of a name in a fixed
// list. The fixture gives each test an empty root, which the test fills through Folder and File
// before it asks FolderList about it. The lookup tests need no disk and so do without the fixture.
class FolderListTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at once apart; tests within one process share
    // the path, so it is cleared first.
    root_ = fs::temp_directory_path() / ("zindrel-folders-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Folder(const std::string& name) { fs::create_directories(root_ / name); }
  void File(const std::string& name) { std::ofstream(root_ / name) << "x"; }
  std::string Root() const { return root_.string(); }

  fs::path root_;
};

TEST_F(FolderListTest, ListsSubFoldersSortedIgnoringCase) {
  Folder("default");
  Folder("Blue");
  Folder("_old");
  File("readme.txt");
  Folder(".svn");
  // Letters compare as lower case: '_' (0x5F) sorts before 'b' (0x62), though it would follow 'B'
  // (0x42). The plain file and the dot folder are left out.
  EXPECT_EQ(FolderList::SubFolders(Root()), (std::vector<std::string>{"_old", "Blue", "default"}));
}

TEST_F(FolderListTest, ListsLinkedAndJapaneseFoldersButNotLinkedFiles) {
  Folder("target");
  Folder("青");
  File("file");
  fs::create_directory_symlink(root_ / "target", root_ / "linked");
  fs::create_symlink(root_ / "file", root_ / "filelink");
  // Nothing named "gone" is created, so this link leads nowhere and is not listed.
  fs::create_symlink(root_ / "gone", root_ / "dangling");
  EXPECT_EQ(FolderList::SubFolders(Root()), (std::vector<std::string>{"linked", "target", "青"}));
}

TEST_F(FolderListTest, MissingOrEmptyFolderGivesNoEntries) {
  EXPECT_TRUE(FolderList::SubFolders(Root()).empty());
  EXPECT_TRUE(FolderList::SubFolders(Root() + "/missing").empty());
  EXPECT_TRUE(FolderList::SubFolders("").empty());
  EXPECT_TRUE(FolderList::IsFolder(Root()));
  EXPECT_FALSE(FolderList::IsFolder(Root() + "/missing"));
  EXPECT_FALSE(FolderList::IsFolder(""));
  File("plain");
  EXPECT_FALSE(FolderList::IsFolder(Root() + "/plain"));
}

TEST(FolderListMatch, MatchesAsciiLettersIgnoringCase) {
  const std::vector<std::string> entries = {"_old", "Blue", "default", "Ａskin", "青"};
  struct Case {
    const char* name;
    int index;
  };
  const Case cases[] = {
      {"DEFAULT", 2},   {"default", 2}, {"blue", 1},    {"", -1}, {"defaul", -1},
      {"青", 4},        {"Ａskin", 3},  {"ａskin", -1},  // full-width letters match exactly only
      {"default ", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FolderList::FindFolder(entries, c.name), c.index);
  }
}

TEST(FolderListMatch, LastMatchWins) {
  // Case-sensitive file systems can hold both spellings.
  const std::vector<std::string> entries = {"Blue", "blue", "BLUE2"};
  // Entries 0 and 1 both match and the later index is returned; "BLUE2" is longer and does not
  // match.
  EXPECT_EQ(FolderList::FindFolder(entries, "BLUE"), 1);
}

}  // namespace
