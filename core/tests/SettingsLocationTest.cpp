// SPDX-License-Identifier: MIT
#include "core/SettingsLocation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/Error.h"

namespace {

namespace fs = std::filesystem;

// One row: the machine as the program finds it, and where the settings go.
struct TLocationCase {
  const char* Name;
  const char* ConfigOption;
  const char* XdgConfigHome;
  std::set<std::string> Existing;  // files and folders that exist
  std::set<std::string> Writable;  // of those, the ones this user may write
  const char* Path;
  const char* Seed;
};

constexpr const char* kExe = "/opt/zindrel/Zindrel";
constexpr const char* kBeside = "/opt/zindrel/Zindrel.ini";

const TLocationCase kLocationCases[] = {
    // The portable layout of a build tree or an unpacked folder.
    {"WritableFolderNoFile", "", "", {"/opt/zindrel"}, {"/opt/zindrel"}, kBeside, ""},
    {"WritableFolderAndFile",
     "",
     "",
     {"/opt/zindrel", kBeside},
     {"/opt/zindrel", kBeside},
     kBeside,
     ""},
    // Installed under /usr: nothing beside the program can be written.
    {"ReadOnlyFolder", "", "", {"/opt/zindrel"}, {}, "/home/u/.config/zindrel/Zindrel.ini", ""},
    {"ReadOnlyFolderSeedsFromItsFile",
     "",
     "",
     {"/opt/zindrel", kBeside},
     {},
     "/home/u/.config/zindrel/Zindrel.ini",
     kBeside},
    // A read-only file in a writable folder is a shipped default too: saving
    // over it would fail at every exit.
    {"ReadOnlyFileInWritableFolder",
     "",
     "",
     {"/opt/zindrel", kBeside},
     {"/opt/zindrel"},
     "/home/u/.config/zindrel/Zindrel.ini",
     kBeside},
    {"XdgConfigHomeSet", "", "/xdg", {"/opt/zindrel"}, {}, "/xdg/zindrel/Zindrel.ini", ""},
    // A relative value is invalid and ignored.
    {"XdgConfigHomeRelative",
     "",
     "conf",
     {"/opt/zindrel"},
     {},
     "/home/u/.config/zindrel/Zindrel.ini",
     ""},
    // --config wins over both, and never seeds.
    {"ConfigAbsolute",
     "/data/meter.ini",
     "/xdg",
     {"/opt/zindrel", kBeside},
     {"/opt/zindrel", kBeside},
     "/data/meter.ini",
     ""},
    {"ConfigRelativeToWorkingFolder",
     "../conf/./m.ini",
     "",
     {"/opt/zindrel", kBeside},
     {},
     "/work/conf/m.ini",
     ""},
};

class SettingsLocationTable : public testing::TestWithParam<TLocationCase> {};

TEST_P(SettingsLocationTable, PicksTheFile) {
  const TLocationCase& row = GetParam();
  TSettingsEnvironment env;
  env.ExePath = kExe;
  env.ConfigOption = row.ConfigOption;
  env.WorkingDir = "/work/here";
  env.XdgConfigHome = row.XdgConfigHome;
  env.Home = "/home/u";
  env.Exists = [&](const std::string& path) { return row.Existing.count(path) > 0; };
  env.Writable = [&](const std::string& path) { return row.Writable.count(path) > 0; };

  const TSettingsLocation location = ResolveSettingsLocation(env);
  EXPECT_EQ(location.Path, row.Path);
  EXPECT_EQ(location.SeedPath, row.Seed);
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsLocationTable, testing::ValuesIn(kLocationCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(UserConfigHome, FallsBackToHomeDotConfig) {
  EXPECT_EQ(UserConfigHome("/x/conf", "/home/u"), "/x/conf");
  EXPECT_EQ(UserConfigHome("", "/home/u"), "/home/u/.config");
  EXPECT_EQ(UserConfigHome("rel", "/home/u"), "/home/u/.config");
  EXPECT_EQ(UserConfigHome("", "/"), "/.config");
}

class SettingsFolder : public testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::path(testing::TempDir()) /
           (std::string("SettingsFolder_") +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  fs::path FDir;
};

TEST_F(SettingsFolder, TheSeedIsReadOnlyUntilTheFileExists) {
  const TSettingsLocation location{(FDir / "user.ini").string(), (FDir / "seed.ini").string()};
  EXPECT_EQ(SettingsReadPath(location), location.SeedPath);
  std::ofstream(location.Path) << "[Main]\n";
  EXPECT_EQ(SettingsReadPath(location), location.Path);
  EXPECT_EQ(SettingsReadPath({location.Path, ""}), location.Path);
  EXPECT_EQ(SettingsReadPath({(FDir / "none.ini").string(), ""}), (FDir / "none.ini").string());
  // A link to a file not made yet is no file yet either.
  fs::create_symlink("later.ini", FDir / "link.ini");
  EXPECT_EQ(SettingsReadPath({(FDir / "link.ini").string(), location.SeedPath}), location.SeedPath);
}

TEST_F(SettingsFolder, MissingFoldersAreMadeForTheUserAlone) {
  const std::string path = (FDir / "a" / "b" / "Zindrel.ini").string();
  ::umask(022);
  EnsureSettingsFolder(path);
  ASSERT_TRUE(fs::is_directory(FDir / "a" / "b"));
  for (const fs::path& made : {FDir / "a", FDir / "a" / "b"}) {
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  }
  // An existing folder is left as it is.
  fs::permissions(FDir / "a" / "b", fs::perms::owner_all | fs::perms::group_read);
  EnsureSettingsFolder(path);
  EXPECT_EQ(fs::status(FDir / "a" / "b").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read);
}

// A file where a folder should be stops root as well as anyone.
TEST_F(SettingsFolder, AFolderThatCannotBeMadeNamesTheSettingsFile) {
  std::ofstream(FDir / "blocker") << "x";
  const std::string path = (FDir / "blocker" / "zindrel" / "Zindrel.ini").string();
  try {
    EnsureSettingsFolder(path);
    FAIL() << "no error";
  } catch (const EZDError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル " + path + " に書き込めません");
  }
}

// A Zindrel.ini beside the program that links to a file not made yet is the
// settings file, written where it points; a link into a folder that is not
// there is not, and only seeds the user's file.
TEST_F(SettingsFolder, ALinkBesideTheProgramToAFileNotMadeYetIsTheSettingsFile) {
  const std::string exe = (FDir / "Zindrel").string();
  const std::string beside = (FDir / "Zindrel.ini").string();
  fs::create_directory(FDir / "store");
  fs::create_symlink("store/real.ini", beside);
  TSettingsLocation location = ResolveSettingsLocation(CurrentSettingsEnvironment(exe, ""));
  EXPECT_EQ(location.Path, beside);
  EXPECT_EQ(location.SeedPath, "");
  EXPECT_EQ(SettingsReadPath({(FDir / "user.ini").string(), beside}), beside);

  fs::remove(beside);
  fs::create_symlink("missing/real.ini", beside);
  location = ResolveSettingsLocation(CurrentSettingsEnvironment(exe, ""));
  EXPECT_NE(location.Path, beside);
  EXPECT_EQ(location.SeedPath, beside);
}

}  // namespace
