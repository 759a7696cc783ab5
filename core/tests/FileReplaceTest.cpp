// SPDX-License-Identifier: MIT
#include "core/FileReplace.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

class FileReplace : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    FDir = fs::path(testing::TempDir()) / (std::string("replace_") + info->name());
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    FPath = (FDir / "a.ini").string();
  }
  void TearDown() override { fs::remove_all(FDir); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FDir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs body in a child that has become nobody; its exit code (0 passed),
  // or 77 where that cannot be done.
  static int AsNobody(const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)
        ::_exit(77);
      ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
  }

  fs::path FDir;
  std::string FPath;
};

// A group-shared file keeps its owner and group; a file the writer owns
// keeps its group where the writer belongs to it.
TEST_F(FileReplace, KeepsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  WriteFile(FPath, "old");
  ASSERT_EQ(::chown(FPath.c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(::chmod(FPath.c_str(), 0660), 0);
  ASSERT_TRUE(ReplaceFileContents(FPath, "new"));
  const struct stat st = StatOf(FPath);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNogroup);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(ReadAll(FPath), "new");
}

TEST_F(FileReplace, KeepsAclsAndExtendedAttributes) {
  WriteFile(FPath, "old");
  if (::setxattr(FPath.c_str(), "user.zindrel.test", "kept", 4, 0) != 0)
    GTEST_SKIP() << "no user.* attributes on " << FDir;
  const std::string acl = "setfacl -m u:nobody:rw '" + FPath + "' 2>/dev/null";
  const bool haveAcl = std::system(acl.c_str()) == 0;

  ASSERT_TRUE(ReplaceFileContents(FPath, "new"));
  EXPECT_EQ(ReadAll(FPath), "new");
  char value[16] = {};
  ASSERT_EQ(::getxattr(FPath.c_str(), "user.zindrel.test", value, sizeof value), 4);
  EXPECT_EQ(std::string(value, 4), "kept");
  if (!haveAcl) GTEST_SKIP() << "setfacl missing (Debian: acl) or no ACLs here";
  const std::string get = "getfacl -cp '" + FPath + "' 2>/dev/null | grep -qx 'user:nobody:rw-'";
  EXPECT_EQ(std::system(get.c_str()), 0) << "the ACL entry was lost";
}

// A dangling link gets its target made, relative to the link's folder, and
// stays a link; a chain of links is followed to its end.
TEST_F(FileReplace, ADanglingLinkGetsItsTarget) {
  fs::create_directories(FDir / "real");
  fs::create_symlink("real/target.ini", FDir / "middle.ini");
  fs::create_symlink("middle.ini", FPath);
  ASSERT_TRUE(ReplaceFileContents(FPath, "new"));
  EXPECT_TRUE(fs::is_symlink(FPath));
  EXPECT_TRUE(fs::is_symlink(FDir / "middle.ini"));
  EXPECT_EQ(ReadAll((FDir / "real/target.ini").string()), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.ini", "middle.ini", "real"}));

  fs::remove(FDir / "middle.ini");
  fs::create_symlink("a.ini", FDir / "middle.ini");  // a loop of links
  EXPECT_FALSE(ReplaceFileContents(FPath, "x"));
}

// A link another user planted, anywhere on the way, is not written through
// (its target, the victim's file, stays as it was); the writer's own is.
TEST_F(FileReplace, AnotherUsersLinkIsNotWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  std::ofstream(FDir / "victim") << "export PATH";
  fs::create_symlink("victim", FDir / "middle.ini");
  fs::create_symlink("middle.ini", FPath);
  ASSERT_EQ(::lchown((FDir / "middle.ini").c_str(), kNobody, kNogroup), 0);
  EXPECT_EQ(FollowLinks(FPath), "");
  EXPECT_FALSE(ReplaceFileContents(FPath, "[Main]\n"));
  EXPECT_EQ(ReadAll((FDir / "victim").string()), "export PATH");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.ini", "middle.ini", "victim"}));
  ASSERT_EQ(::lchown((FDir / "middle.ini").c_str(), 0, 0), 0);
  EXPECT_TRUE(ReplaceFileContents(FPath, "[Main]\n"));
  EXPECT_EQ(ReadAll((FDir / "victim").string()), "[Main]\n");
}

// A new file takes the umask, which is read without being changed.
TEST_F(FileReplace, ANewFileTakesTheUmask) {
  const mode_t old = ::umask(027);
  const bool written = ReplaceFileContents(FPath, "new");
  EXPECT_EQ(::umask(old), 027u) << "the umask changed";
  ASSERT_TRUE(written);
  EXPECT_EQ(StatOf(FPath).st_mode & 07777, 0640u);
}

// A folder that refuses new files, holding a file that may be written: the
// file is written in place (the same inode, no temporary). As root the
// writer is a child that has become nobody.
TEST_F(FileReplace, WritesInPlaceWhereTheFolderRefusesATemporary) {
  const std::string old = "[Main]\nTop=1\nSkinDirectory=a long value to be cut off\n";
  WriteFile(FPath, old);
  const ino_t inode = StatOf(FPath).st_ino;
  ASSERT_EQ(::chmod(FPath.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(FDir.c_str(), 0555), 0);
  const std::string text = "[Main]\nTop=2\n";
  const int result = ::geteuid() == 0 ? AsNobody([&] { return ReplaceFileContents(FPath, text); })
                                      : (ReplaceFileContents(FPath, text) ? 0 : 1);
  ::chmod(FDir.c_str(), 0755);
  if (result == 77) GTEST_SKIP() << "cannot become an unprivileged user";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadAll(FPath), text);
  EXPECT_EQ(StatOf(FPath).st_ino, inode);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.ini"});

  // Nor file nor folder writable: nothing changes.
  ASSERT_EQ(::chmod(FPath.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(FDir.c_str(), 0555), 0);
  const int refused = ::geteuid() == 0 ? AsNobody([&] { return ReplaceFileContents(FPath, "x"); })
                                       : (ReplaceFileContents(FPath, "x") ? 0 : 1);
  ::chmod(FDir.c_str(), 0755);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(ReadAll(FPath), text);
}

TEST(FileReplaceNames, TemporariesAreDotNameDotSixLettersOrDigits) {
  EXPECT_TRUE(IsTemporaryOf(".Zindrel.ini.a1B2c3", "Zindrel.ini"));
  EXPECT_TRUE(IsTemporaryOf(".Zindrel.ini.XXXXXX", "Zindrel.ini"));
  EXPECT_FALSE(IsTemporaryOf(".Zindrel.ini.a1B2c", "Zindrel.ini"));
  EXPECT_FALSE(IsTemporaryOf(".Zindrel.ini.a1B2c34", "Zindrel.ini"));
  EXPECT_FALSE(IsTemporaryOf(".Zindrel.ini.a1-2c3", "Zindrel.ini"));
  EXPECT_FALSE(IsTemporaryOf("Zindrel.ini.a1B2c3x", "Zindrel.ini"));
  EXPECT_FALSE(IsTemporaryOf(".Zindrel.inx.a1B2c3", "Zindrel.ini"));
  EXPECT_FALSE(IsTemporaryOf("Zindrel.ini", "Zindrel.ini"));
}

}  // namespace
