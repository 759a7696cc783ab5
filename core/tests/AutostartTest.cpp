// SPDX-License-Identifier: MIT
#include "core/Autostart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Error.h"

namespace {

namespace fs = std::filesystem;

// Paths with the characters Exec reserves come back from the entry as they
// went in: quoting and the string escapes undo each other.
struct TQuoteCase {
  const char* Name;
  const char* Exe;
  const char* Config;
  const char* ExecLine;  // the line as written (nullptr: not checked)
};

// A path with a space or backslash is expected in double quotes, while a percent sign is only
// doubled: 100% is written as 100%% without quotes. Rows with nullptr rely on the round trip
// alone.
const TQuoteCase kQuoteCases[] = {
    {"Plain", "/usr/lib/zindrel/Zindrel", "", "Exec=/usr/lib/zindrel/Zindrel\n"},
    {"Config", "/usr/lib/zindrel/Zindrel", "/home/u/m.ini",
     "Exec=/usr/lib/zindrel/Zindrel --config /home/u/m.ini\n"},
    {"Space", "/opt/My Apps/Zindrel", "", "Exec=\"/opt/My Apps/Zindrel\"\n"},
    // Inside quotes \ becomes \\, and the string escape doubles both again.
    {"Backslash", "/opt/a\\b/Zindrel", "", "Exec=\"/opt/a\\\\\\\\b/Zindrel\"\n"},
    {"Percent", "/opt/100%/Zindrel", "", "Exec=/opt/100%%/Zindrel\n"},
    {"Reserved", "/opt/z/Zindrel", "/h/$HOME `x` \"q\" 'a';b&c|d<e>f~g*h?i#j(k)", nullptr},
    {"LineBreak", "/opt/z/Zindrel", "/h/two\nlines\tand tab", nullptr},
};

class AutostartQuoting : public testing::TestWithParam<TQuoteCase> {};

TEST_P(AutostartQuoting, ExecRoundTrips) {
  const TQuoteCase& row = GetParam();
  const std::string text = Autostart::EntryText(row.Exe, row.Config);
  std::vector<std::string> want{row.Exe};
  // An empty settings path must add no argument at all, so the expected list is then just the
  // program.
  if (*row.Config != '\0') {
    want.push_back("--config");
    want.push_back(row.Config);
  }
  EXPECT_EQ(Autostart::ExecArguments(text), want) << text;
  if (row.ExecLine != nullptr) {
    EXPECT_NE(text.find(row.ExecLine), std::string::npos) << text;
  }
  // One line per key: nothing in a path adds lines to the entry.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12) << text;
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, AutostartQuoting, testing::ValuesIn(kQuoteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class AutostartEntry : public testing::Test {
 protected:
  // The folder is named after the running test, so tests of this fixture do not disturb each
  // other, and leftovers of an interrupted run are removed first. Only bin is created: config
  // stays absent, so Enable has to make it and a test can put something else in its place.
  void SetUp() override {
    FDir = fs::path(testing::TempDir()) /
           (std::string("AutostartEntry_") +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FDir);
    fs::create_directories(FDir / "bin");
    Exe = (FDir / "bin" / "Zindrel").string();
    std::ofstream(Exe) << "#!/bin/sh\n";
    fs::permissions(Exe, fs::perms::owner_all);
    Entry = Autostart::EntryPath((FDir / "config").string());
  }
  void TearDown() override { fs::remove_all(FDir); }

  // Replaces the whole entry, so a loop can call it once per row without earlier text remaining.
  void Write(const std::string& text) const {
    fs::create_directories(fs::path(Entry).parent_path());
    std::ofstream(Entry) << text;
  }

  fs::path FDir;
  std::string Exe;
  std::string Entry;
};

TEST_F(AutostartEntry, EnableMakesTheFolderAndDisableRemovesTheEntry) {
  EXPECT_EQ(Entry, (FDir / "config" / "autostart" / "org.example.Zindrel.desktop").string());
  EXPECT_FALSE(Autostart::IsEnabled(Entry, Exe, ""));
  Autostart::Enable(Entry, Exe, "");
  EXPECT_TRUE(Autostart::IsEnabled(Entry, Exe, ""));
  // Another settings file is another meter.
  EXPECT_FALSE(Autostart::IsEnabled(Entry, Exe, "/x.ini"));
  Autostart::Disable(Entry);
  EXPECT_FALSE(fs::exists(Entry));
  // Disabling an entry that is already gone is not an error.
  EXPECT_NO_THROW(Autostart::Disable(Entry));
}

// Each settings file has its own entry: the usual one keeps the name it has
// always had, and taking one away leaves the others.
TEST_F(AutostartEntry, EachSettingsFileHasItsOwnEntry) {
  const std::string home = (FDir / "config").string();
  const std::string work = "/home/u/work.ini";
  const std::string play = "/home/u/play.ini";
  const std::string entries[] = {Autostart::EntryPath(home, ""), Autostart::EntryPath(home, work),
                                 Autostart::EntryPath(home, play)};
  EXPECT_EQ(entries[0], Entry);
  EXPECT_NE(entries[1], entries[0]);
  EXPECT_NE(entries[1], entries[2]);
  EXPECT_EQ(Autostart::EntryPath(home, work), entries[1]);  // stable
  for (const std::string& e : entries)
    EXPECT_EQ(fs::path(e).filename().string().rfind("org.example.Zindrel", 0), 0u) << e;

  Autostart::Enable(entries[0], Exe, "");
  Autostart::Enable(entries[1], Exe, work);
  Autostart::Enable(entries[2], Exe, play);
  // The middle entry is removed while the other two exist, so a Disable that reached beyond its
  // own path would show in the checks below.
  Autostart::Disable(entries[1]);
  EXPECT_TRUE(Autostart::IsEnabled(entries[0], Exe, ""));
  EXPECT_FALSE(Autostart::IsEnabled(entries[1], Exe, work));
  EXPECT_TRUE(Autostart::IsEnabled(entries[2], Exe, play));

  std::ifstream in(entries[2]);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Each pattern starts with a line break, so the key must begin a line. The name carries only the
  // file name of the settings path: /home/u/play.ini gives play.ini.
  for (const char* line : {"\nName=Zindrel (play.ini)\n", "\nComment[ja]=", "\nKeywords[ja]="})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
}

// Which entries start this program with these settings.
TEST_F(AutostartEntry, OnlyAnEntryThatStartsThisProgramCounts) {
  // The link differs from the program only in case, so the temporary folder must be on a
  // case-sensitive file system.
  fs::create_symlink(Exe, FDir / "bin" / "zindrel");
  const std::string link = (FDir / "bin" / "zindrel").string();
  struct TRow {
    std::string Text;
    std::string Config;
    bool Enabled;
  };
  // Exe goes into these lines unquoted, so the temporary path must hold no character that Exec
  // reserves. The settings must match both ways: an entry with /b.ini does not count for /a.ini,
  // nor one with /a.ini for the empty path.
  const TRow rows[] = {
      {"[Desktop Entry]\nExec=" + link + "\n", "", true},  // through a link
      {"[Desktop Entry]\nExec=" + Exe + " --config=/a.ini\n", "/a.ini", true},
      {"[Desktop Entry]\nExec=" + Exe + " --config /b.ini\n", "/a.ini", false},
      {"[Desktop Entry]\nExec=" + Exe + " --config /a.ini\n", "", false},
      {"[Desktop Entry]\nExec=/bin/sh\n", "", false},
      {"[Desktop Entry]\nExec=" + Exe + "\nHidden=true\n", "", false},
      {"[Other]\nExec=" + Exe + "\n", "", false},
      {"[Desktop Entry]\nName=Zindrel\n", "", false},
  };
  for (const TRow& row : rows) {
    Write(row.Text);
    EXPECT_EQ(Autostart::IsEnabled(Entry, Exe, row.Config), row.Enabled) << row.Text;
  }
}

TEST_F(AutostartEntry, AFolderThatCannotBeMadeNamesTheEntry) {
  // A regular file named config stands where the entry's parent folder is needed, so creating the
  // folders fails.
  std::ofstream(FDir / "config") << "x";
  try {
    Autostart::Enable(Entry, Exe, "");
    FAIL() << "no error";
  } catch (const EZDError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル " + Entry + " に書き込めません");
  }
}

}  // namespace
