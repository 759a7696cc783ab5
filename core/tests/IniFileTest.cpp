// SPDX-License-Identifier: MIT
#include "core/IniFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/Error.h"

namespace {

namespace fs = std::filesystem;

// No row in this suite expects -777 as a parsed number, so seeing it means the read fell back to
// the default.
constexpr std::int32_t kDefault = -777;
// ZINDREL_TEST_DATA has to be defined as a string when this is compiled. The closing slash lets
// fixture names be appended directly.
const std::string kDataDir = std::string(ZINDREL_TEST_DATA) + "/ini/";

// Binary mode keeps carriage returns and byte order marks as they are, so callers can compare
// saved files byte for byte. A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed before the function returns. Callers may
// change the mode of the file or open it at once. An existing file is truncated.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A fresh, empty folder per test.
class TempDir {
 public:
  // Must run inside a test body, since there is no current test info elsewhere. The test's name
  // becomes the folder's name, and removing the folder first clears what an interrupted run left.
  TempDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    FPath = fs::path(testing::TempDir()) / (std::string("ini_") + info->name());
    fs::remove_all(FPath);
    fs::create_directories(FPath);
  }
  ~TempDir() { fs::remove_all(FPath); }
  // An empty name gives the folder's own path with a closing separator. The tests use dir / "" to
  // stand for the folder itself.
  std::string operator/(const std::string& name) const { return (FPath / name).string(); }
  // Lists one level only, in no fixed order, so a test that expects more than one entry sorts the
  // result before comparing.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FPath)) names.push_back(e.path().filename());
    return names;
  }

 private:
  fs::path FPath;
};

// Text is a whole file, while Section and Key are what the caller asks for and may differ from it
// in case. Expected is kDefault where the value is absent or must be refused.
struct TIntCase {
  const char* Name;
  const char* Text;
  const char* Section;
  const char* Key;
  std::int32_t Expected;
};

class IniReadInteger : public testing::TestWithParam<TIntCase> {};

// Every row parses its own text, so rows share no state and may be added or reordered freely.
TEST_P(IniReadInteger, Reads) {
  const TIntCase& c = GetParam();
  EXPECT_EQ(TIniFile::FromText(c.Text).ReadInteger(c.Section, c.Key, kDefault), c.Expected);
}

// The rows use both bounds and the values one past them, which must give the default instead of a
// clamped or wrapped number.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Decimal and hexadecimal values have different range rules. A decimal outside 32 bits gives the
// default, but hexadecimal digits are taken as a 32-bit pattern: 0xFFFFFFFF is 4294967295, less
// 2^32 is -1. 0x100000000 needs a 33rd bit and is refused, while leading zeros do not count. Signs
// belong to decimals only. Name becomes part of the test name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadInteger,
    testing::Values(
        // Names and layout.
        TIntCase{"NamesIgnoreCase", "[MaIn]\ntOp=5\n", "main", "TOP", 5},
        TIntCase{"SpacesAroundEverything", "  [ Main ]  \n  Top  =   5  \n", "Main", "Top", 5},
        TIntCase{"Tabs", "[Main]\n\tTop\t=\t7\t\n", "Main", "Top", 7},
        TIntCase{"Crlf", "[Main]\r\nTop=3\r\nLeft=4\r\n", "Main", "Left", 4},
        TIntCase{"Bom", "\xEF\xBB\xBF[Main]\nTop=3\n", "Main", "Top", 3},
        TIntCase{"NoFinalNewline", "[Main]\nTop=3", "Main", "Top", 3},
        TIntCase{"FirstDuplicateKeyWins", "[Main]\nTop=1\nTop=2\n", "Main", "Top", 1},
        // Only the first section of a name counts, as on Windows.
        TIntCase{"FirstDuplicateSectionWins", "[Main]\nTop=1\n[main]\nTop=2\n", "Main", "Top", 1},
        TIntCase{"KeyOnlyInSecondDuplicate", "[Main]\nTop=1\n[MAIN]\nLeft=2\n", "Main", "Left",
                 kDefault},
        TIntCase{"KeyOfAnotherSection", "[A]\nTop=1\n[Main]\n", "Main", "Top", kDefault},
        TIntCase{"KeyBeforeAnySection", "Top=1\n[Main]\n", "Main", "Top", kDefault},
        TIntCase{"CommentedOut", "[Main]\n;Top=5\n", "Main", "Top", kDefault},
        TIntCase{"MissingSection", "", "Main", "Top", kDefault},
        // Decimal.
        TIntCase{"Plus", "[M]\nK=+42\n", "M", "K", 42},
        TIntCase{"Minus", "[M]\nK=-42\n", "M", "K", -42},
        TIntCase{"LeadingZeros", "[M]\nK=0010\n", "M", "K", 10},
        TIntCase{"Max", "[M]\nK=2147483647\n", "M", "K", kMax},
        TIntCase{"Min", "[M]\nK=-2147483648\n", "M", "K", kMin},
        TIntCase{"AboveMax", "[M]\nK=2147483648\n", "M", "K", kDefault},
        TIntCase{"BelowMin", "[M]\nK=-2147483649\n", "M", "K", kDefault},
        TIntCase{"Huge", "[M]\nK=99999999999999999999999\n", "M", "K", kDefault},
        // Hexadecimal.
        TIntCase{"HexLower", "[M]\nK=0x3e8\n", "M", "K", 1000},
        TIntCase{"HexUpperPrefix", "[M]\nK=0X3E8\n", "M", "K", 1000},
        TIntCase{"Dollar", "[M]\nK=$3E8\n", "M", "K", 1000},
        TIntCase{"HexLeadingZeros", "[M]\nK=0x000000FF\n", "M", "K", 255},
        TIntCase{"HexWrapsToNegative", "[M]\nK=0xFFFFFFFF\n", "M", "K", -1},
        TIntCase{"DollarWrapsToMin", "[M]\nK=$80000000\n", "M", "K", kMin},
        TIntCase{"HexAbove32Bits", "[M]\nK=0x100000000\n", "M", "K", kDefault},
        TIntCase{"BarePrefix0x", "[M]\nK=0x\n", "M", "K", kDefault},
        TIntCase{"BareDollar", "[M]\nK=$\n", "M", "K", kDefault},
        TIntCase{"HexJunk", "[M]\nK=0x1G\n", "M", "K", kDefault},
        TIntCase{"SignedHex", "[M]\nK=-0x10\n", "M", "K", kDefault},
        // Not wholly a number.
        TIntCase{"TrailingJunk", "[M]\nK=12abc\n", "M", "K", kDefault},
        TIntCase{"InnerSpace", "[M]\nK=1 2\n", "M", "K", kDefault},
        TIntCase{"Fraction", "[M]\nK=1.5\n", "M", "K", kDefault},
        TIntCase{"Word", "[M]\nK=yes\n", "M", "K", kDefault},
        TIntCase{"Empty", "[M]\nK=\n", "M", "K", kDefault},
        TIntCase{"SignOnly", "[M]\nK=-\n", "M", "K", kDefault},
        // One pair of matching quotes is not part of the value, as on Windows.
        TIntCase{"Quoted", "[M]\nK=\"42\"\n", "M", "K", 42},
        TIntCase{"QuotedHex", "[M]\nK='$3E8'\n", "M", "K", 1000},
        TIntCase{"UnmatchedQuotes", "[M]\nK=\"42'\n", "M", "K", kDefault}),
    [](const testing::TestParamInfo<TIntCase>& info) { return std::string(info.param.Name); });

// Only decimals gain the wider range. 0xFFFFFFFF would fit 64 bits as 4294967295, yet it must stay
// -1 so that both readers agree on the same text. The default here is -7, which no row holds as a
// value.
TEST(IniFile, ReadInt64TakesDecimalOverThe64BitRangeAndHexAs32Bit) {
  const struct {
    const char* Value;
    std::int64_t Expected;
  } cases[] = {
      {"12500000000", 12'500'000'000},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", -7},  // past 64 bits: the default
      {"-9223372036854775809", -7},
      {"99999999999999999999999", -7},
      {"0xFFFFFFFF", -1},  // as ReadInteger reads it
      {"0x100000000", -7},
      {"12x", -7},
  };
  // The trace names the failing value, since all rows share one expectation.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    const TIniFile ini = TIniFile::FromText(std::string("[M]\nK=") + c.Value + "\n");
    EXPECT_EQ(ini.ReadInt64("M", "K", -7), c.Expected);
  }
}

TEST(IniFile, ReadsStringsAndBooleans) {
  // One odd line for each rule: blanks around a value, an empty value, a second equals sign, a
  // line with no key, and a line with no equals sign. The line ends are CRLF, so a carriage return
  // left on a value would break the string comparisons.
  const TIniFile ini = TIniFile::FromText(
      "[Main]\r\nName =  hello world  \r\nEmpty=\r\nEq=a=b\r\n=orphan\r\nWord\r\n"
      "Two=2\r\nMinus=-1\r\nZero=0\r\nYes=yes\r\n");
  EXPECT_EQ(ini.ReadString("main", "name", "d"), "hello world");
  EXPECT_EQ(ini.ReadString("Main", "Empty", "d"), "");  // present, so not the default
  // The line is split at its first equals sign, and the rest belongs to the value.
  EXPECT_EQ(ini.ReadString("Main", "Eq", "d"), "a=b");
  // A line that starts with an equals sign has no key, so even asking for the empty key does not
  // reach "orphan".
  EXPECT_EQ(ini.ReadString("Main", "", "d"), "d");
  // Without an equals sign the line is not a key with an empty value; it counts as absent.
  EXPECT_EQ(ini.ReadString("Main", "Word", "d"), "d");
  EXPECT_EQ(ini.ReadString("Main", "Absent", "d"), "d");

  const TIniFile quoted =
      TIniFile::FromText("[W]\nA=\"my skin.bmp\"\nB='x'\nC=\"x'\nD=\"\nE=\"\"\nF=\"a\"b\"\n");
  EXPECT_EQ(quoted.ReadString("W", "A", "d"), "my skin.bmp");
  EXPECT_EQ(quoted.ReadString("W", "B", "d"), "x");
  EXPECT_EQ(quoted.ReadString("W", "C", "d"), "\"x'");  // unmatched: kept
  EXPECT_EQ(quoted.ReadString("W", "D", "d"), "\"");    // a lone quote: kept
  // Two quotes are the shortest matching pair. What is left is empty but present, so the default
  // is not used.
  EXPECT_EQ(quoted.ReadString("W", "E", "d"), "");
  EXPECT_EQ(quoted.ReadString("W", "F", "d"), "a\"b");  // only the outer pair goes

  // Any number other than zero is true, negative ones included. "yes" is not a number and gives
  // whatever default is passed, which is why it is read with both.
  EXPECT_TRUE(ini.ReadBool("Main", "Two", false));
  EXPECT_TRUE(ini.ReadBool("Main", "Minus", false));
  EXPECT_FALSE(ini.ReadBool("Main", "Zero", true));
  EXPECT_TRUE(ini.ReadBool("Main", "Yes", true));
  EXPECT_FALSE(ini.ReadBool("Main", "Yes", false));
  EXPECT_TRUE(ini.ReadBool("Main", "Absent", true));
}

// Parsing must keep each line as it was, with its blanks, line ending and byte order mark, and
// must not add a missing final newline. Building the text anew from sections and keys would fail
// here.
TEST(IniFile, TextOfAnUntouchedFileIsTheFile) {
  for (const char* text : {"", "\n", "[Main]\nTop=1\n", "[Main]\r\nTop = 1 \r\n; c\r\n\r\n",
                           "\xEF\xBB\xBF; only a comment", "junk\n[A]\nk=v"}) {
    EXPECT_EQ(TIniFile::FromText(text).Text(), text);
  }
}

// Before and After are whole files. Comparing all of the text also catches a change to a line the
// write had no business with.
struct TWriteCase {
  const char* Name;
  const char* Before;
  const char* Section;
  const char* Key;
  const char* Value;
  const char* After;
};

class IniWrite : public testing::TestWithParam<TWriteCase> {};

TEST_P(IniWrite, ChangesOnlyWhatItMust) {
  const TWriteCase& c = GetParam();
  TIniFile ini = TIniFile::FromText(c.Before);
  ini.WriteString(c.Section, c.Key, c.Value);
  EXPECT_EQ(ini.Text(), c.After);
}

// Replacing a value keeps the key's spelling and the blanks around the equals sign but drops those
// after the value: "Top = 5   " becomes "Top = 7". A new key goes right after the last key of the
// first matching section, ahead of any blank lines and comments below it, and takes the file's
// line ending. A missing final newline is supplied when a line is added, but not when one is
// replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    testing::Values(
        TWriteCase{"ReplaceInPlace", "; top\n[Main]\nTop = 5   \nLeft=1\n", "Main", "Top", "7",
                   "; top\n[Main]\nTop = 7\nLeft=1\n"},
        TWriteCase{"ReplaceKeepsFileSpelling", "[MAIN]\ntop=5\n", "Main", "Top", "9",
                   "[MAIN]\ntop=9\n"},
        TWriteCase{"ReplaceFirstDuplicate", "[Main]\nTop=1\nTop=2\n", "Main", "Top", "3",
                   "[Main]\nTop=3\nTop=2\n"},
        TWriteCase{"AppendAfterLastKeyOfSection", "[Main]\nTop=1\n\n; c\n[Other]\nX=1\n", "Main",
                   "Left", "2", "[Main]\nTop=1\nLeft=2\n\n; c\n[Other]\nX=1\n"},
        TWriteCase{"AppendToFirstOfDuplicateSections", "[Main]\nA=1\n[Main]\nB=2\n", "Main", "C",
                   "3", "[Main]\nA=1\nC=3\n[Main]\nB=2\n"},
        TWriteCase{"AppendToSectionWithoutKeys", "[Main]\n[Other]\n", "Main", "Top", "1",
                   "[Main]\nTop=1\n[Other]\n"},
        TWriteCase{"NewSectionAtEnd", "[Other]\nX=1\n", "Main", "Top", "1",
                   "[Other]\nX=1\n[Main]\nTop=1\n"},
        TWriteCase{"EmptyFile", "", "Main", "Top", "1", "[Main]\nTop=1\n"},
        TWriteCase{"AppendWithoutFinalNewline", "[Main]\nTop=1", "Main", "Left", "2",
                   "[Main]\nTop=1\nLeft=2\n"},
        TWriteCase{"ReplaceWithoutFinalNewline", "[Main]\nTop=1", "Main", "Top", "2",
                   "[Main]\nTop=2"},
        TWriteCase{"CrlfKept", "[Main]\r\nTop=1\r\n", "Main", "Left", "2",
                   "[Main]\r\nTop=1\r\nLeft=2\r\n"},
        TWriteCase{"NewSectionInCrlfFile", "[A]\r\nX=1\r\n", "Main", "Top", "1",
                   "[A]\r\nX=1\r\n[Main]\r\nTop=1\r\n"},
        TWriteCase{"BomKept", "\xEF\xBB\xBF[Main]\nTop=1\n", "Main", "Top", "2",
                   "\xEF\xBB\xBF[Main]\nTop=2\n"},
        TWriteCase{"UnknownLinesAndCommentsKept", "junk\n[Main]\nnot a key\n;Top=0\nTop=1\n",
                   "Main", "Top", "2", "junk\n[Main]\nnot a key\n;Top=0\nTop=2\n"},
        TWriteCase{"EmptyValue", "[Main]\nTop=1\n", "Main", "Top", "", "[Main]\nTop=\n"},
        // A line break must not smuggle a section or key into the file.
        TWriteCase{"LineBreakInValueCut", "[Main]\nTop=1\n", "Main", "Skin", "a\n[Main]\nTop=9",
                   "[Main]\nTop=1\nSkin=a\n"}),
    [](const testing::TestParamInfo<TWriteCase>& info) { return std::string(info.param.Name); });

// A default-constructed object is an empty file. The first write makes the section and the later
// ones append to it, so the keys stand in the order of the calls.
TEST(IniFile, WritesIntegersAndBooleansAsTheyReadBack) {
  TIniFile ini;
  ini.WriteInteger("Main", "Neg", -5);
  ini.WriteInteger("Main", "Min", std::numeric_limits<std::int32_t>::min());
  ini.WriteBool("Main", "On", true);
  ini.WriteBool("Main", "Off", false);
  EXPECT_EQ(ini.Text(), "[Main]\nNeg=-5\nMin=-2147483648\nOn=1\nOff=0\n");
}

TEST(IniFile, ReadsFixtures) {
  const TIniFile a = TIniFile::Open(kDataDir + "bom_crlf_duplicates.ini");
  EXPECT_EQ(a.ReadInteger("MAIN", "Top", kDefault), 16);
  EXPECT_EQ(a.ReadInteger("Main", "Left", kDefault), 255);
  EXPECT_EQ(a.ReadString("Other", "Name", ""), "spaced value");

  TIniFile b = TIniFile::Open(kDataDir + "junk_lines_no_final_newline.ini");
  EXPECT_EQ(b.ReadInteger("Main", "Interval", kDefault), 1000);
  EXPECT_EQ(b.ReadString("Main", "SkinDirectory", ""), "my skin");
  // "[broken section" is no header: Adapter still belongs to Main.
  EXPECT_EQ(b.ReadInteger("Main", "Adapter", kDefault), 2);
  // Adapter is the last key of Main, so Top must land after it and not above the broken header,
  // which itself stays untouched.
  b.WriteInteger("Main", "Top", 1);
  EXPECT_TRUE(b.Text().ends_with("[broken section\nAdapter=2\nTop=1\n"));
}

TEST(IniFile, OpenReadsFilesAndNeverCreatesOne) {
  TempDir dir;
  // A missing file is no error and reads as empty. The check that follows makes sure that opening
  // it did not create it.
  EXPECT_EQ(TIniFile::Open(dir / "absent.ini").Text(), "");
  EXPECT_FALSE(fs::exists(dir / "absent.ini"));
  EXPECT_EQ(TIniFile::Open(dir / "").Text(), "");  // a folder reads as empty

  // The mark stands right before the header and must not become part of the section's name, yet
  // Text has to give it back.
  const std::string text = "\xEF\xBB\xBF[Main]\r\nTop=12\r\n";
  WriteFile(dir / "a.ini", text);
  const TIniFile ini = TIniFile::Open(dir / "a.ini");
  EXPECT_EQ(ini.ReadInteger("Main", "Top", 0), 12);
  EXPECT_EQ(ini.Text(), text);
}

TEST(IniFile, SaveAsReplacesTheFileKeepingItsMode) {
  TempDir dir;
  const std::string path = dir / "a.ini";
  WriteFile(path, "[Main]\nTop=1\n");
  // Set by chmod because the umask does not touch it. Under the common umask 022 a newly created
  // file would get 0644, so a save that forgot to carry the mode over would show.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

  TIniFile ini = TIniFile::Open(path);
  ini.WriteInteger("Main", "Top", 2);
  ini.SaveAs(path);
  EXPECT_EQ(ReadAll(path), "[Main]\nTop=2\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.ini"});  // no temporary left

  // Here the object was never opened from a file and the target does not exist, so there is no old
  // mode or content to start from.
  TIniFile fresh;
  fresh.WriteString("Main", "Skin", "default");
  fresh.SaveAs(dir / "new.ini");
  EXPECT_EQ(ReadAll(dir / "new.ini"), "[Main]\nSkin=default\n");
}

TEST(IniFile, SaveAsWritesThroughALinkAndKeepsIt) {
  TempDir dir;
  fs::create_directories(dir / "real");
  const std::string real = dir / "real/a.ini";
  const std::string link = dir / "a.ini";
  WriteFile(real, "[Main]\nTop=1\n");
  fs::create_symlink("real/a.ini", link);  // relative to the link's folder

  TIniFile ini = TIniFile::Open(link);
  ini.WriteInteger("Main", "Top", 2);
  ini.SaveAs(link);
  // is_symlink looks at the link itself. Renaming a new file onto the link's path would have
  // turned it into a plain file and left the real one stale.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(real), "[Main]\nTop=2\n");
  // Both folders are checked for leftovers, since a temporary file could lie beside the link or
  // beside its target.
  std::vector<std::string> names = dir.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.ini", "real"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
}

// The message must name the path as the caller gave it. A save that succeeds is recorded without
// ending the test, so the caller's remaining checks still run; an exception of another type
// escapes and fails the test.
void ExpectWriteError(const TIniFile& ini, const std::string& path) {
  try {
    ini.SaveAs(path);
    ADD_FAILURE() << "saved " << path;
  } catch (const EZDError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル " + path + " に書き込めません");
  }
}

TEST(IniFile, SaveAsFailsWithTheFileNameAndLeavesNothingBehind) {
  TempDir dir;
  WriteFile(dir / "plain", "x");
  // The inner folder makes "folder" non-empty, and its survival shows that the failed save did not
  // clear the target away.
  fs::create_directories(dir / "folder/inside");
  TIniFile ini;
  ini.WriteInteger("Main", "Top", 1);

  ExpectWriteError(ini, dir / "missing/a.ini");  // folder does not exist
  ExpectWriteError(ini, dir / "plain/a.ini");    // "folder" is a file
  ExpectWriteError(ini, dir / "folder");         // target is a non-empty folder
  ExpectWriteError(ini, dir / "");               // no file name
  EXPECT_TRUE(fs::is_directory(dir / "folder/inside"));
  // Exactly the two entries made above may remain: no temporary file, and no "missing" folder
  // created on the way.
  std::vector<std::string> names = dir.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder", "plain"}));
}

// A file the user made read-only is not replaced, though its folder would
// let a rename through. Root may write any file, so as root the save runs in
// a child that has become nobody.
TEST(IniFile, SaveAsRefusesAFileThatCannotBeWritten) {
  TempDir dir;
  const std::string path = dir / "a.ini";
  const std::string old = "[Main]\nTop=1\n";
  WriteFile(path, old);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // Opens the folder to everyone, so that the child, once it is no longer root, is stopped by the
  // mode of the file alone.
  ASSERT_EQ(::chmod((dir / "").c_str(), 0777), 0);
  TIniFile ini = TIniFile::Open(path);
  ini.WriteInteger("Main", "Top", 2);

  if (::geteuid() != 0) {
    ExpectWriteError(ini, path);
  } else {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group goes first, because after setuid the process no longer has the right to change
      // it. Exit code 3 tells the parent that the check could not be made.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      // The child leaves through _exit on these paths, so it never runs the destructor of its copy
      // of dir, which would delete the folder the parent still examines.
      try {
        ini.SaveAs(path);
        ::_exit(1);
      } catch (const EZDError& e) {
        ::_exit(std::string(e.what()) == "ファイル " + path + " に書き込めません" ? 0 : 2);
      }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this must hold before WEXITSTATUS means
    // anything.
    ASSERT_TRUE(WIFEXITED(status));
    // Skipping returns from the test, so the checks below do not run, but the folder is still
    // removed.
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot become an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 2: another message";
  }
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.ini"});
}

// A write that runs out of room (here: the file size limit, which binds root
// too) leaves the old file byte for byte.
TEST(IniFile, FailedWriteLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string path = dir / "a.ini";
  const std::string old = "; keep me\r\n[Main]\r\nTop=1\r\n";
  WriteFile(path, old);
  TIniFile ini = TIniFile::Open(path);
  // The value alone is four times the limit set below, so the new text cannot be written in full.
  ini.WriteString("Main", "Long", std::string(4096, 'x'));

  // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with an error that the save can report.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered. The hard one stays, so the old value can be restored without
  // privileges.
  rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ExpectWriteError(ini, path);
  // Restored before anything else is written, since the limit binds the whole process, including
  // later tests and any log file.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.ini"});
}

}  // namespace
