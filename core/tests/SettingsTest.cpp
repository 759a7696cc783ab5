// SPDX-License-Identifier: MIT
#include "core/Settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Error.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are, so the tests can compare exact bytes. A file that
// cannot be opened reads as empty text.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and is
// complete before the code under test opens it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Gives each test its own folder, named after suite and test, so tests running side by side do not
// meet. It is removed before use as well as after, since a run that crashed may have left files
// that would change the result.
class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Names of parameterised tests hold '/', which would turn the one folder into nested ones.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    FDir = fs::path(testing::TempDir()) / name;
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    FPath = (FDir / "Zindrel.ini").string();
  }
  void TearDown() override { fs::remove_all(FDir); }

  fs::path FDir;
  std::string FPath;
};

std::function<std::int64_t(const TSettings&)> Speed(std::int64_t bitsPerSecond) {
  return [bitsPerSecond](const TSettings&) { return bitsPerSecond; };
}

// The defaults with full-scale values of speed div 8.
TSettings Defaults(std::int64_t fullScale) {
  // The remaining fields keep the initial values of TSettings, so a changed default there changes
  // what the load tests expect.
  TSettings s;
  s.MaxTransferTotal = s.MaxTransferIn = s.MaxTransferOut = fullScale;
  return s;
}

// One file text and link speed, with the changes that the outcome needs on top of the defaults.
// Expect gets an object already filled in and touches just the fields the row is about.
struct TLoadCase {
  const char* Name;
  std::optional<std::string> File;  // no file at all when empty
  std::int64_t Speed;
  std::function<void(TSettings&)> Expect;  // applied to Defaults(Speed / 8)
};

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in beside the one from SettingsFile.
class LoadSettingsCase : public SettingsFile, public testing::WithParamInterface<TLoadCase> {};

// The whole object is compared, so a row also fails when a key it does not mention moves away from
// its default.
TEST_P(LoadSettingsCase, Reads) {
  const TLoadCase& c = GetParam();
  if (c.File) WriteFile(FPath, *c.File);
  TSettings expected = Defaults(c.Speed / 8);
  c.Expect(expected);
  EXPECT_EQ(LoadSettings(FPath, Speed(c.Speed)), expected);
}

// The longest SkinDirectory kept, counted in bytes and not in characters.
const std::string k2047(2047, 'a');

// Alpha and GraphType keep their low byte: 300 is 256 + 44 and gives 44, -1 gives 255, 257 gives
// 1. Interval is raised to at least 100. Flags are true for nonzero numbers, while a word such as
// "yes" is no number and leaves the default, which is on for UnitBps and off for FixPosition.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSettingsCase,
    testing::Values(
        TLoadCase{"FirstRunWithoutFile", std::nullopt, 100000000,
                  [](TSettings& s) { EXPECT_EQ(s.MaxTransferTotal, 12500000); }},
        TLoadCase{"SpeedBelow8", std::nullopt, 7, [](TSettings&) {}},
        // Speeds past 32 bits give their whole default, up to 100 Gbit/s.
        TLoadCase{"FirstRunAt10Gbit", std::nullopt, 10'000'000'000,
                  [](TSettings& s) { EXPECT_EQ(s.MaxTransferTotal, 1'250'000'000); }},
        TLoadCase{"FirstRunAt100Gbit", std::nullopt, 100'000'000'000,
                  [](TSettings& s) { EXPECT_EQ(s.MaxTransferTotal, 12'500'000'000); }},
        TLoadCase{"FirstRunAt400GbitStopsAt100", std::nullopt, 400'000'000'000,
                  [](TSettings& s) {
                    // 400 Gbit/s / 8 is 50'000'000'000, which Defaults hands over as it is; the
                    // loaded default stops at kMaxFullScale, 12'500'000'000.
                    s.MaxTransferTotal = s.MaxTransferIn = s.MaxTransferOut = kMaxFullScale;
                  }},
        TLoadCase{"FullScalePast32BitsReadWhole",
                  "[Main]\nMaxTransfer_Total=3125000000\nMaxTransfer_In=12500000000\n"
                  "MaxTransfer_Out=99999999999999\n",
                  0,
                  [](TSettings& s) {
                    // Cut to 32 bits, this would not come back as 3'125'000'000. The value for Out
                    // in the file lies past the limit and ends at it, while In is exactly the
                    // limit and stays.
                    s.MaxTransferTotal = 3'125'000'000;
                    s.MaxTransferIn = s.MaxTransferOut = kMaxFullScale;
                  }},
        // Hexadecimal stays 32-bit: 0xFFFFFFFF is -1, automatic, as older readers took it.
        TLoadCase{"FullScaleHexStays32Bit", "[Main]\nMaxTransfer_Total=0xFFFFFFFF\n", 0,
                  [](TSettings&) {}},
        TLoadCase{"FileWithoutMain", "[Other]\nTop=5\n", 800, [](TSettings&) {}},
        TLoadCase{"Alpha300", "[Main]\nAlpha=300\n", 0, [](TSettings& s) { s.Alpha = 44; }},
        TLoadCase{"AlphaMinus1", "[Main]\nAlpha=-1\n", 0, [](TSettings& s) { s.Alpha = 255; }},
        TLoadCase{"AlphaZeroTakesEffect", "[Main]\nAlpha=0\n", 0,
                  [](TSettings& s) { s.Alpha = 0; }},
        TLoadCase{"GraphType257", "[Main]\nGraphType=257\n", 0,
                  [](TSettings& s) { s.GraphType = 1; }},
        TLoadCase{"FixPosition2", "[Main]\nFixPosition=2\nStayOnTop=-1\n", 0,
                  [](TSettings& s) { s.FixPosition = s.StayOnTop = true; }},
        TLoadCase{"FixPositionYes", "[Main]\nFixPosition=yes\nUnitBps=yes\n", 0, [](TSettings&) {}},
        TLoadCase{"UnitBpsOff", "[Main]\nUnitBps=0\n", 0, [](TSettings& s) { s.UnitBps = false; }},
        TLoadCase{"IntervalHex0x", "[Main]\nInterval=0x3E8\n", 0, [](TSettings&) {}},
        TLoadCase{"IntervalDollar", "[Main]\nInterval=$3E8\n", 0, [](TSettings&) {}},
        TLoadCase{"IntervalZero", "[Main]\nInterval=0\n", 0,
                  [](TSettings& s) { s.Interval = 100; }},
        TLoadCase{"IntervalNegative", "[Main]\nInterval=-5\n", 0,
                  [](TSettings& s) { s.Interval = 100; }},
        TLoadCase{"Interval99", "[Main]\nInterval=99\n", 0, [](TSettings& s) { s.Interval = 100; }},
        TLoadCase{"Interval250", "[Main]\nInterval=250\n", 0,
                  [](TSettings& s) { s.Interval = 250; }},
        TLoadCase{"AdapterWithoutFullScale", "[Main]\nAdapter=2\n", 1000,
                  [](TSettings& s) { s.Adapter = 2; }},
        // Unknown link speed: all three automatic.
        TLoadCase{
            "UnknownSpeedGivesAutomatic", "[Main]\n", 0,
            [](TSettings& s) { s.MaxTransferTotal = s.MaxTransferIn = s.MaxTransferOut = 0; }},
        TLoadCase{
            "FullScaleBelowZeroIsAutomatic",
            "[Main]\nMaxTransfer_Total=-1\nMaxTransfer_In=-2147483648\nMaxTransfer_Out=0\n", 8000,
            [](TSettings& s) { s.MaxTransferTotal = s.MaxTransferIn = s.MaxTransferOut = 0; }},
        TLoadCase{"AdapterName", "[Main]\nAdapter=1\nAdapterName=wlp2s0\n", 8000,
                  [](TSettings& s) {
                    s.Adapter = 1;
                    s.AdapterName = "wlp2s0";
                  }},
        // The choice of all physical interfaces is kept; it has no one link
        // speed, so its full scales default to automatic. A newer version's
        // choice is kept as written (the window follows the default route).
        TLoadCase{"AllPhysicalDefaultsToAutomatic", "[Main]\nAdapter=0\nAdapterName=:physical\n",
                  8000,
                  [](TSettings& s) {
                    s.AdapterName = ":physical";
                    // With a speed of 8000 a single interface would get 1000 here, as the row
                    // above does.
                    s.MaxTransferTotal = s.MaxTransferIn = s.MaxTransferOut = 0;
                  }},
        TLoadCase{"NewerChoiceKeptAsWritten", "[Main]\nAdapterName=:bond-of-the-future\n", 8000,
                  [](TSettings& s) { s.AdapterName = ":bond-of-the-future"; }},
        TLoadCase{"ExcludedAdapters", "[Main]\nExcludedAdapters=eth1 wlan1\n", 0,
                  [](TSettings& s) {
                    // The order of the names in the file is kept, and the comparison depends on
                    // it.
                    s.ExcludedAdapters = {"eth1", "wlan1"};
                  }},
        // Tabs and runs of blanks separate; a name twice is one; words the
        // kernel would refuse as a name ('/', ':', 16 bytes, "." and "..")
        // are dropped; 15 bytes and a comma are a name.
        TLoadCase{"ExcludedAdaptersGarbage",
                  "[Main]\nExcludedAdapters=  eth1\t\teth1 a/b :physical . .. "
                  "0123456789abcdef wlan0 0123456789abcde br,0  \n",
                  0,
                  [](TSettings& s) {
                    s.ExcludedAdapters = {"eth1", "wlan0", "0123456789abcde", "br,0"};
                  }},
        TLoadCase{"ExcludedAdaptersEmpty", "[Main]\nExcludedAdapters=\n", 0, [](TSettings&) {}},
        TLoadCase{"SkinDirectoryCut", "[Main]\nSkinDirectory=" + std::string(3000, 'a') + "\n", 0,
                  [](TSettings& s) { s.SkinDirectory = k2047; }},
        TLoadCase{"SkinDirectoryOf2047Kept", "[Main]\nSkinDirectory=" + k2047 + "\n", 0,
                  [](TSettings& s) { s.SkinDirectory = k2047; }},
        // "日" takes bytes 2046 to 2048: the cut leaves it out whole.
        TLoadCase{"SkinDirectoryCutAtCharacter",
                  "[Main]\nSkinDirectory=" + std::string(2046, 'a') + "日本\n", 0,
                  [](TSettings& s) { s.SkinDirectory = std::string(2046, 'a'); }},
        TLoadCase{"EveryKeyInItsOwnOrder",
                  "; mine\r\n[other]\r\nTop=1\r\n[MAIN]\r\nunitbps=0\r\n  skindirectory = 日本 \r\n"
                  "MaxTransfer_Out=30\r\nMaxTransfer_In=20\r\nMaxTransfer_Total=10\r\n"
                  "Adapter=3\r\nGraphType=1\r\nStayOnTop=1\r\nFixPosition=1\r\nAlpha=128\r\n"
                  "Interval=500\r\nLeft=-20\r\nTop=40\r\nExtra=x\r\n",
                  800,
                  [](TSettings& s) {
                    // Fields are set by position, Top before Left and the three full scales before
                    // UnitBps; those after AdapterName keep their defaults. The file shows that
                    // section and key names match in any case, blanks around key and value are
                    // dropped, CRLF is accepted, and Top=1 under [other] does not count.
                    s = {40, -20, 500, 128, true, true, 1, "日本", 3, 10, 20, 30, false, ""};
                  }}),
    [](const testing::TestParamInfo<TLoadCase>& info) { return std::string(info.param.Name); });

TEST_F(SettingsFile, AsksForTheSpeedBeforeEachFullScaleRead) {
  WriteFile(FPath, "[Main]\nMaxTransfer_In=5\n");
  int calls = 0;
  const TSettings s = LoadSettings(FPath, [&calls](const TSettings&) { return 80 * ++calls; });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(s.MaxTransferTotal, 10);
  EXPECT_EQ(s.MaxTransferIn, 5);
  EXPECT_EQ(s.MaxTransferOut, 30);
}

// A speed of 0 makes the defaults 0 on the way back, so the two large values can come from nowhere
// but the file.
TEST_F(SettingsFile, FullScalesPast32BitsRoundTrip) {
  TSettings s;
  s.MaxTransferTotal = kMaxFullScale;
  s.MaxTransferIn = 3'125'000'000;  // 25 Gbit/s
  s.MaxTransferOut = 0;
  SaveSettings(FPath, s);
  EXPECT_NE(ReadAll(FPath).find("MaxTransfer_Total=12500000000\n"), std::string::npos);
  EXPECT_EQ(LoadSettings(FPath, Speed(0)), s);
}

// A new file gets keys with default values too, such as Left and Interval. Zoom and
// ExcludedAdapters are the exceptions: at their defaults they get no line.
TEST_F(SettingsFile, NewFileGetsTheKeysInTableOrder) {
  TSettings s;
  s.Top = -5;
  s.Alpha = 44;
  s.FixPosition = true;
  s.GraphType = 1;
  s.SkinDirectory = "my skin";
  s.MaxTransferTotal = 12500000;
  s.MaxTransferIn = 1;
  s.MaxTransferOut = 2;
  s.AdapterName = "eth1";
  SaveSettings(FPath, s);
  EXPECT_EQ(ReadAll(FPath),
            "[Main]\nTop=-5\nLeft=0\nInterval=1000\nAlpha=44\nFixPosition=1\nStayOnTop=0\n"
            "GraphType=1\nSkinDirectory=my skin\nAdapter=0\nAdapterName=eth1\n"
            "MaxTransfer_Total=12500000\n"
            "MaxTransfer_In=1\nMaxTransfer_Out=2\nUnitBps=1\n");
}

// A save merges into the text that is there. Known keys change in place, the missing ones go in
// after the last key of [main] and before its blank line, and the new lines take the CRLF of the
// file. Top=1 under [Other] is a different key and stays, so Main gets a Top of its own.
TEST_F(SettingsFile, ExistingFileKeepsItsOrderCommentsAndOtherKeys) {
  WriteFile(FPath,
            "; my settings\r\n[Other]\r\nTop=1\r\n[main]\r\nunitbps = 0\r\nAlpha=300\r\n"
            "Extra=keep\r\nFixPosition=2\r\n\r\n[Last]\r\nX=1\r\n");
  TSettings s = LoadSettings(FPath, Speed(0));
  // 300 loads as its low byte, 300 - 256 = 44, and the save below writes that back in place of
  // 300.
  EXPECT_EQ(s.Alpha, 44);
  s.Interval = 0;  // below the floor: written as the value in effect
  SaveSettings(FPath, s);
  EXPECT_EQ(ReadAll(FPath),
            "; my settings\r\n[Other]\r\nTop=1\r\n[main]\r\nunitbps = 0\r\nAlpha=44\r\n"
            "Extra=keep\r\nFixPosition=1\r\nTop=0\r\nLeft=0\r\nInterval=100\r\nStayOnTop=0\r\n"
            "GraphType=0\r\nSkinDirectory=default\r\nAdapter=0\r\nAdapterName=\r\n"
            "MaxTransfer_Total=0\r\n"
            "MaxTransfer_In=0\r\nMaxTransfer_Out=0\r\n\r\n[Last]\r\nX=1\r\n");
}

TEST_F(SettingsFile, WhatIsSavedLoadsBack) {
  // Takes values at the edges that must pass unchanged: Alpha 0, GraphType 255, a full scale of
  // 2147483647, and a name outside ASCII.
  const TSettings s{-100, 2000, 10000,      0, true,  false,      255, "日本語のスキン",
                    7,    0,    2147483647, 1, false, "enp0s31f6"};
  SaveSettings(FPath, s);
  EXPECT_EQ(LoadSettings(FPath, Speed(0)), s);
}

// Section Router is only read: its defaults, its values, and a save that
// leaves it (community included) and the file's mode as they were.
TEST_F(SettingsFile, RouterSectionIsReadAndNeverRewritten) {
  EXPECT_EQ(LoadSettings(FPath, Speed(0)).Router, TRouterSettings{});
  const std::string section =
      "[Router]\nProtocol=SNMP\nAddress=gw.lan\nCommunity=s3cret word\nPort=70000\n"
      "WanInterface=eth0.2\n";
  WriteFile(FPath, "[Main]\nAdapterName=:router\n" + section);
  ASSERT_EQ(::chmod(FPath.c_str(), 0600), 0);
  TSettings s = LoadSettings(FPath, Speed(0));
  EXPECT_TRUE(IsRouter(s.AdapterName));
  EXPECT_EQ(s.Router.Protocol, TRouterSettings::TProtocol::Snmp);
  EXPECT_EQ(s.Router.Address, "gw.lan");
  EXPECT_EQ(s.Router.Community, "s3cret word");
  EXPECT_EQ(s.Router.Port, 161);  // out of range: the default
  EXPECT_EQ(s.Router.WanInterface, "eth0.2");
  s.Router.Community = "changed in memory";
  SaveSettings(FPath, s);
  EXPECT_NE(ReadAll(FPath).find(section), std::string::npos) << ReadAll(FPath);
  struct stat info {};
  ASSERT_EQ(::stat(FPath.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  WriteFile(FPath, "[Router]\nProtocol=carrier-pigeon\nPort=1\n");
  EXPECT_EQ(LoadSettings(FPath, Speed(0)).Router.Protocol, TRouterSettings::TProtocol::Upnp);
  EXPECT_EQ(LoadSettings(FPath, Speed(0)).Router.Port, 1);
}

// The exclusions go out as one line of names and come back; a list that
// was emptied leaves the key empty (an old list must not come back), and a
// file that never had one gets none.
TEST_F(SettingsFile, ExcludedAdaptersRoundTripAndEmptyOnlyWhereTheyWere) {
  TSettings s;
  s.AdapterName = ":physical";
  s.ExcludedAdapters = {"eth1", "enp0s31f6"};
  SaveSettings(FPath, s);
  // The leading line break ties the match to the start of a line, so the end of a longer key
  // cannot match.
  EXPECT_NE(ReadAll(FPath).find("\nAdapterName=:physical\n"), std::string::npos);
  EXPECT_NE(ReadAll(FPath).find("\nExcludedAdapters=eth1 enp0s31f6\n"), std::string::npos);
  EXPECT_EQ(LoadSettings(FPath, Speed(0)), s);

  // The file still holds the two names from the first save. If the emptied list were just left out
  // of the merge, that line would stay and the names would return on the next load.
  s.ExcludedAdapters.clear();
  SaveSettings(FPath, s);
  EXPECT_NE(ReadAll(FPath).find("\nExcludedAdapters=\n"), std::string::npos);
  EXPECT_EQ(LoadSettings(FPath, Speed(0)), s);

  const std::string other = (FDir / "other.ini").string();
  SaveSettings(other, s);
  EXPECT_EQ(ReadAll(other).find("ExcludedAdapters"), std::string::npos);
}

TEST_F(SettingsFile, FailedWriteThrowsWithTheNameAndKeepsTheOldFile) {
  const std::string old = "[Main]\nTop=1\n; comment\n";
  WriteFile(FPath, old);
  TSettings s;
  // Long enough to push the text past the 1024 byte limit set below, even if the name is cut to
  // 2047 bytes.
  s.SkinDirectory = std::string(4000, 's');

  // The file size limit stops the write part way, as a full disk would.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Just the soft limit goes down, so it can be raised again without privileges. With SIGXFSZ
  // ignored, a write past the limit returns an error where the signal would otherwise end the test
  // process.
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  try {
    SaveSettings(FPath, s);
    // ADD_FAILURE lets the test go on. FAIL would return from here and leave the size limit and
    // the ignored signal in force for the tests that follow.
    ADD_FAILURE() << "saved";
  } catch (const EZDError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル " + FPath + " に書き込めません");
  }
  // Has to come before the next WriteFile and before later tests, which would otherwise write
  // under the limit too.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(ReadAll(FPath), old);

  // A folder that is a file cannot take the file, for root neither.
  WriteFile((FDir / "file").string(), "x");
  const std::string inFile = (FDir / "file" / "Zindrel.ini").string();
  EXPECT_THROW(SaveSettings(inFile, s), EZDError);
  // The two entries are Zindrel.ini and "file". A third would be a temporary that a failed save
  // left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 2);
}

// Something at the settings path that cannot be read as a file is never
// replaced by a file of defaults: saving fails and leaves it there.
TEST_F(SettingsFile, SavingNeverReplacesWhatItCouldNotRead) {
  // A plain open of a FIFO for reading waits until a writer comes, so a save that opened it that
  // way would hang here and not fail.
  ASSERT_EQ(::mkfifo(FPath.c_str(), 0600), 0);
  try {
    SaveSettings(FPath, TSettings{});
    ADD_FAILURE() << "saved";
  } catch (const EZDError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル " + FPath + " に書き込めません");
  }
  // Saving by renaming a new file over the path would succeed and turn the FIFO into a regular
  // file, so the type is checked as well as the error.
  EXPECT_TRUE(fs::is_fifo(FPath));
}

// An absent file is the first run; anything that is there but cannot be
// read must not be written back in that run, or the user's values are lost
// to defaults. Each row fails to read for root too.
struct TReadCase {
  // Make gets the settings path inside an empty folder and puts there whatever the row is about.
  const char* Name;
  std::function<void(const std::string& path)> Make;
  TIniRead Expected;
};

class SettingsRead : public SettingsFile, public testing::WithParamInterface<TReadCase> {};

TEST_P(SettingsRead, TellsAbsentFromUnreadable) {
  GetParam().Make(FPath);
  TIniRead read = TIniRead::Read;
  const TSettings s = LoadSettings(FPath, Speed(80), &read);
  EXPECT_EQ(read, GetParam().Expected);
  // Writing back is allowed after a successful read and on a first run without a file. After
  // Unreadable or TooLarge it is refused, because the values in memory are then defaults and not
  // the user's.
  EXPECT_EQ(MayWriteBack(read),
            GetParam().Expected == TIniRead::Read || GetParam().Expected == TIniRead::Absent);
  // Whatever happened, the values are the defaults (or the file's).
  EXPECT_EQ(s.SkinDirectory, "default");
  // 80 / 8 = 10: the full scale comes from the link speed even when the file could not be read.
  EXPECT_EQ(s.MaxTransferTotal, 10);
}

// Links show where the line runs: one whose target does not exist counts as no file, while one
// that points to itself cannot be resolved and counts as unreadable. An empty file was read, it
// just holds no keys.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRead,
    testing::Values(
        TReadCase{"Absent", [](const std::string&) {}, TIniRead::Absent},
        TReadCase{"FolderMissing",
                  [](const std::string& p) { fs::remove_all(fs::path(p).parent_path()); },
                  TIniRead::Absent},
        TReadCase{"DanglingLink",
                  [](const std::string& p) { fs::create_symlink("nowhere.ini", p); },
                  TIniRead::Absent},
        TReadCase{"Empty", [](const std::string& p) { WriteFile(p, ""); }, TIniRead::Read},
        TReadCase{"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                  TIniRead::Unreadable},
        TReadCase{"Folder", [](const std::string& p) { fs::create_directories(p + "/x"); },
                  TIniRead::Unreadable},
        TReadCase{"LinkLoop", [](const std::string& p) { fs::create_symlink(p, p); },
                  TIniRead::Unreadable},
        // One byte over the limit: refused unread, and never replaced.
        TReadCase{"TooLarge",
                  [](const std::string& p) {
                    // The two lines take 7 + 19 = 26 bytes, and with limit - 25 line breaks the
                    // file is limit + 1 bytes long. The skin name lets the test see that nothing
                    // was taken from the file: it expects "default", not "mine".
                    WriteFile(p, "[Main]\nSkinDirectory=mine\n" +
                                     std::string(kMaxIniFileBytes - 25, '\n'));
                  },
                  TIniRead::TooLarge}),
    [](const testing::TestParamInfo<TReadCase>& info) { return info.param.Name; });

// Where another user can write the settings' folder (/tmp, a shared one),
// what that user planted is neither read nor written through: the settings
// are the defaults, and a save is refused (the victim's file stays as it
// was). The user's own link to a file of theirs stays followed.
TEST_F(SettingsFile, AnotherUsersLinkFileOrFolderIsNeitherReadNorWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of another user need root to make";
  constexpr uid_t kOther = 65534;
  const std::string victim = (FDir / "profile").string();
  const std::string evil = "[Main]\nSkinDirectory=evil\n";
  const struct {
    const char* Name;
    std::function<void()> Plant;
  } cases[] = {
      {"another user's link",
       [&] {
         fs::create_symlink(victim, FPath);
         ASSERT_EQ(::lchown(FPath.c_str(), kOther, kOther), 0);
       }},
      {"another user's file",
       [&] {
         WriteFile(FPath, evil);
         ASSERT_EQ(::chown(FPath.c_str(), kOther, kOther), 0);
       }},
      {"another user's folder",
       [&] {
         WriteFile(FPath, evil);
         ASSERT_EQ(::chown(FDir.c_str(), kOther, kOther), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(FPath);
    ::chown(FDir.c_str(), 0, 0);
    WriteFile(victim, evil);
    c.Plant();
    TIniRead read = TIniRead::Read;
    EXPECT_EQ(LoadSettings(FPath, Speed(80), &read).SkinDirectory, "default");
    EXPECT_EQ(read, TIniRead::Foreign);
    EXPECT_FALSE(MayWriteBack(read));
    EXPECT_THROW(SaveSettings(FPath, TSettings()), EZDError);
    EXPECT_EQ(ReadAll(victim), evil);
  }
  // The user's own link: read and written where it points.
  ::chown(FDir.c_str(), 0, 0);
  fs::remove(FPath);
  fs::create_symlink(victim, FPath);
  TIniRead read = TIniRead::Absent;
  EXPECT_EQ(LoadSettings(FPath, Speed(80), &read).SkinDirectory, "evil");
  EXPECT_EQ(read, TIniRead::Read);
  SaveSettings(FPath, TSettings());
  EXPECT_TRUE(fs::is_symlink(FPath));
  EXPECT_NE(ReadAll(victim).find("SkinDirectory=default"), std::string::npos);
}

// An interface's name is the kernel's bytes: one that is not UTF-8 or holds
// an escape sequence is stored as escapes (the file stays UTF-8 text) and
// read back to the same bytes.
TEST_F(SettingsFile, InterfaceNamesOfAnyBytesRoundTrip) {
  TSettings settings;
  settings.Adapter = 3;
  settings.AdapterName = "q\xff\xfe";
  settings.ExcludedAdapters = {"e\x1b[1m", "a\\b", "eth1"};
  SaveSettings(FPath, settings);
  const std::string text = ReadAll(FPath);
  EXPECT_NE(text.find("AdapterName=q\\xff\\xfe\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ExcludedAdapters=e\\x1b[1m a\\\\b eth1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find_first_of("\xff\x1b"), std::string::npos) << "raw bytes in the file";
  const TSettings back = LoadSettings(FPath, Speed(80));
  EXPECT_EQ(back.AdapterName, settings.AdapterName);
  EXPECT_EQ(back.ExcludedAdapters, settings.ExcludedAdapters);
}

TEST_F(SettingsFile, AFileOfExactlyTheLimitIsRead) {
  const std::string head = "[Main]\nSkinDirectory=mine\n";
  // The filler makes up the rest, so head and blank lines together are exactly kMaxIniFileBytes.
  // With the row TooLarge this fixes the limit from both sides.
  WriteFile(FPath, head + std::string(kMaxIniFileBytes - head.size(), '\n'));
  // Starts as a value the test does not expect, so LoadSettings has to set it for the check to
  // pass.
  TIniRead read = TIniRead::Absent;
  EXPECT_EQ(LoadSettings(FPath, Speed(80), &read).SkinDirectory, "mine");
  EXPECT_EQ(read, TIniRead::Read);
}

// The message differs from the one for a failed write, so the user learns that the size is the
// reason. The file is compared whole afterwards to show that not a byte changed.
TEST_F(SettingsFile, ATooLargeFileIsNeverReplaced) {
  const std::string big = "[Main]\nTop=5\n" + std::string(2 * kMaxIniFileBytes, ';');
  WriteFile(FPath, big);
  try {
    SaveSettings(FPath, TSettings{});
    ADD_FAILURE() << "saved";
  } catch (const EZDError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル " + FPath + " は大きすぎるため読み込めません");
  }
  EXPECT_EQ(ReadAll(FPath), big);
}

// Saves killed at random moments, many times: the file is always one of the
// two whole texts, never a mix or a stub; the temporaries a kill leaves
// behind are gone after the next save, and one a live writer holds stays.
TEST_F(SettingsFile, KilledSavesNeverDamageTheFileAndLeaveNothingBehind) {
  // The two texts differ in content and also in length, as Top is 0 in one and -12345 in the
  // other. A file made of parts of both, or cut short, therefore equals neither.
  TSettings a;
  a.SkinDirectory = std::string(1500, 'a');
  TSettings b = a;
  b.SkinDirectory = std::string(1500, 'b');
  b.Top = -12345;
  SaveSettings(FPath, a);
  // The texts to compare with come from real saves, so the test does not depend on the layout of
  // the file.
  const std::string textA = ReadAll(FPath);
  SaveSettings(FPath, b);
  const std::string textB = ReadAll(FPath);

  // A fixed seed repeats the same pauses in each run; where in a save the kill lands still depends
  // on the scheduler.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pause(0, 4000);  // microseconds
  for (int round = 0; round < 150; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child saves both texts in turn without end and leaves by the kill or, if a save throws,
    // by _exit(1). _exit skips the exit handlers and buffered output that the child copied from
    // the test process.
    if (child == 0) {
      for (bool which = false;; which = !which) {
        try {
          SaveSettings(FPath, which ? b : a);
        } catch (...) {
          ::_exit(1);
        }
      }
    }
    ::usleep(static_cast<useconds_t>(pause(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that ended by itself had a save that threw. Without this check such a round would
    // pass while testing nothing, since the file would simply be whole.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed in round " << round;
    const std::string now = ReadAll(FPath);
    ASSERT_TRUE(now == textA || now == textB)
        << "damaged in round " << round << ": " << now.size() << " bytes";
  }

  // Leftovers as an older program, or a kill between naming and renaming,
  // leaves them; plus one a running writer holds, and names that only look alike.
  const auto temp = [this](const char* name) { return (FDir / name).string(); };
  // A temporary is a dot, the file name, a dot and six characters. The first two match and must
  // go, and the third matches too but is locked. The last three miss by the leading dot, by a
  // suffix of five characters and by the name of another file, and must stay.
  for (const char* name : {".Zindrel.ini.a1B2c3", ".Zindrel.ini.zzzzzz", ".Zindrel.ini.held00",
                           "Zindrel.ini.a1B2c3", ".Zindrel.ini.a1B2c", ".Other.ini.a1B2c3"})
    WriteFile(temp(name), "x");
  // The pipe tells the parent when the lock is held. Without that wait the save could run first,
  // find held00 unlocked and remove it.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open(temp(".Zindrel.ini.held00").c_str(), O_RDONLY);
    // flock belongs to the open file and lasts while the holder lives, so the child must keep fd
    // open and sleep until it is killed.
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  // This save has to clear the leftovers of the killed rounds as well as the ones made above, with
  // the holder still running.
  SaveSettings(FPath, a);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(FDir)) names.push_back(e.path().filename());
  // Directory iteration has no set order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{".Other.ini.a1B2c3", ".Zindrel.ini.a1B2c",
                                      ".Zindrel.ini.held00", "Zindrel.ini", "Zindrel.ini.a1B2c3"}));
  EXPECT_EQ(ReadAll(FPath), textA);
}

// Every key of the table, each both ways: a value in a file of foreign keys,
// sections and comments is read (clamped as the rules say, garbage giving
// the default) and written back in its place, leaving the rest as it was.
struct TKeyCase {
  // Name must be unique among the rows as it becomes the test name; Key may repeat, as with Alpha.
  // WrittenBack is the text expected after the equals sign once the value was loaded and saved.
  const char* Name;
  const char* Key;
  std::string InFile;
  std::function<void(TSettings&)> Expect;  // applied to Defaults(100)
  std::string WrittenBack;
};

class SettingsKey : public SettingsFile, public testing::WithParamInterface<TKeyCase> {};

TEST_P(SettingsKey, ReadsClampsAndWritesBackInPlace) {
  const TKeyCase& c = GetParam();
  // Builds both the input and the expected output from one layout, so the two differ in the value
  // alone. Top=9 in [Other] must not be taken for the Top of Main.
  const auto file = [&c](const std::string& value) {
    return "; mine\n[Other]\nTop=9\n[Main]\nForeign=1\n" + std::string(c.Key) + "=" + value +
           "\n; note\n[Last]\nX=y\n";
  };
  WriteFile(FPath, file(c.InFile));
  // The load uses a speed of 800, and 800 / 8 = 100.
  TSettings expected = Defaults(100);
  c.Expect(expected);
  const TSettings read = LoadSettings(FPath, Speed(800));
  EXPECT_EQ(read, expected);

  SaveSettings(FPath, read);
  const std::string text = ReadAll(FPath);
  // The key where it was; the keys the file lacked go after it, in Main.
  const std::string head = file(c.WrittenBack).substr(0, file(c.WrittenBack).find("; note"));
  // Compares everything up to and including the line of the key, byte for byte, so the key must
  // not move or change its spelling.
  EXPECT_EQ(text.substr(0, head.size()), head);
  // The comment must still be followed directly by [Last], which means the added keys have to land
  // before "; note" and not at the end of the section.
  EXPECT_NE(text.find("\n; note\n[Last]\nX=y\n"), std::string::npos) << text;
  // Clamping has to be stable: what was written after the first load gives the same settings
  // again.
  EXPECT_EQ(LoadSettings(FPath, Speed(800)), read);
}

// Must stay above kKeyCases, which copies it: objects in one file are constructed in the order of
// their definitions.
const std::string kLong(3000, 'a');

// Values go back in normal form: 0x10 as 16, Alpha=300 as 44, a full scale past the limit as
// 12500000000. Garbage is replaced by the default, so "lots" becomes 100 and UnitBps=yes becomes
// 1. Zoom is the exception: -2 loads as the default, but the line keeps its -2.
const TKeyCase kKeyCases[] = {
    {"Top", "Top", "-20", [](TSettings& s) { s.Top = -20; }, "-20"},
    {"TopGarbage", "Top", "x1", [](TSettings&) {}, "0"},
    {"Left", "Left", "0x10", [](TSettings& s) { s.Left = 16; }, "16"},
    {"Interval", "Interval", "500", [](TSettings& s) { s.Interval = 500; }, "500"},
    {"IntervalBelowTheFloor", "Interval", "-5", [](TSettings& s) { s.Interval = 100; }, "100"},
    {"IntervalGarbage", "Interval", "fast", [](TSettings&) {}, "1000"},
    {"Alpha", "Alpha", "128", [](TSettings& s) { s.Alpha = 128; }, "128"},
    {"AlphaKeepsItsLowByte", "Alpha", "300", [](TSettings& s) { s.Alpha = 44; }, "44"},
    {"AlphaMinusOne", "Alpha", "-1", [](TSettings& s) { s.Alpha = 255; }, "255"},
    {"FixPosition", "FixPosition", "2", [](TSettings& s) { s.FixPosition = true; }, "1"},
    {"FixPositionWord", "FixPosition", "yes", [](TSettings&) {}, "0"},
    {"StayOnTop", "StayOnTop", "-1", [](TSettings& s) { s.StayOnTop = true; }, "1"},
    {"GraphType", "GraphType", "1", [](TSettings& s) { s.GraphType = 1; }, "1"},
    {"GraphTypeKeepsItsLowByte", "GraphType", "257", [](TSettings& s) { s.GraphType = 1; }, "1"},
    {"SkinDirectory", "SkinDirectory", "日本", [](TSettings& s) { s.SkinDirectory = "日本"; },
     "日本"},
    {"SkinDirectoryCut", "SkinDirectory", kLong,
     [](TSettings& s) { s.SkinDirectory = std::string(2047, 'a'); }, std::string(2047, 'a')},
    {"Adapter", "Adapter", "3", [](TSettings& s) { s.Adapter = 3; }, "3"},
    {"AdapterName", "AdapterName", "wlp2s0", [](TSettings& s) { s.AdapterName = "wlp2s0"; },
     "wlp2s0"},
    {"MaxTransferTotal", "MaxTransfer_Total", "12500000",
     [](TSettings& s) { s.MaxTransferTotal = 12500000; }, "12500000"},
    {"MaxTransferTotalNegative", "MaxTransfer_Total", "-1",
     [](TSettings& s) { s.MaxTransferTotal = 0; }, "0"},
    {"MaxTransferIn", "MaxTransfer_In", "99999999999999",
     [](TSettings& s) { s.MaxTransferIn = kMaxFullScale; }, "12500000000"},
    {"MaxTransferOutGarbage", "MaxTransfer_Out", "lots", [](TSettings&) {}, "100"},
    {"UnitBps", "UnitBps", "0", [](TSettings& s) { s.UnitBps = false; }, "0"},
    {"UnitBpsWord", "UnitBps", "yes", [](TSettings&) {}, "1"},
    {"Zoom", "Zoom", "3", [](TSettings& s) { s.Zoom = 3; }, "3"},
    {"ZoomAboveFour", "Zoom", "9", [](TSettings& s) { s.Zoom = 4; }, "4"},
    {"ZoomBelowOne", "Zoom", "-2", [](TSettings&) {}, "-2"},
    {"ExcludedAdapters", "ExcludedAdapters", "eth1\twlan0 a/b eth1 ",
     [](TSettings& s) {
       s.ExcludedAdapters = {"eth1", "wlan0"};
     },
     "eth1 wlan0"},
};

INSTANTIATE_TEST_SUITE_P(Keys, SettingsKey, testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The rows above name every key a file gets: a key added to the table
// without a row here fails.
TEST_F(SettingsFile, EveryKeyHasARow) {
  // Zoom and ExcludedAdapters are left out of a new file at their defaults, so they need other
  // values here for their keys to be written and counted.
  TSettings s;
  s.Zoom = 2;
  s.ExcludedAdapters = {"eth1"};
  SaveSettings(FPath, s);
  std::set<std::string> written, covered;
  std::istringstream lines(ReadAll(FPath));
  // Takes the text before the first '=' as the key, which skips the section line. Comparing the
  // sets catches a key without a row and also a row whose key is not written.
  for (std::string line; std::getline(lines, line);)
    if (line.find('=') != std::string::npos) written.insert(line.substr(0, line.find('=')));
  for (const TKeyCase& c : kKeyCases) covered.insert(c.Key);
  EXPECT_EQ(written, covered);
}

// The options dialog gets the settings it edits and hands back values that
// are clamped as the file's are; the window's own (position, the two flags,
// the zoom setting) are never touched.
TEST(SettingsOptions, RoundTripAndClampWhatTheDialogReturns) {
  // Zoom is 3 here and 2 in info below, so a copy in either direction would show.
  const TSettings s{-100, 2000, 250, 77,          true,  true,   1, "skin a",
                    2,    3000, 0,   12500000000, false, "eth1", 3};
  TOptionInformation info;
  info.Zoom = 2;
  info.AutoScale_In = 5000;
  SettingsToOptions(s, info);
  EXPECT_EQ(info.Alpha, 77);
  EXPECT_EQ(info.Interval, 250);
  EXPECT_EQ(info.GraphType, 1);
  EXPECT_EQ(info.SkinDirectory, "skin a");
  EXPECT_EQ(info.Adapter, 2);
  EXPECT_EQ(info.AdapterName, "eth1");
  EXPECT_EQ(info.MaxTransfer_Total, 3000);
  EXPECT_EQ(info.MaxTransfer_In, 0);
  EXPECT_EQ(info.MaxTransfer_Out, 12500000000);
  EXPECT_FALSE(info.UnitBps);
  // Still the 2 set before the call, not the 3 from the settings: the zoom and the measured scale
  // in info are not the settings' to fill.
  EXPECT_EQ(info.Zoom, 2);
  EXPECT_EQ(info.AutoScale_In, 5000);
  EXPECT_TRUE(info.ExcludedAdapters.empty());
  info.ExcludedAdapters = {"eth2"};

  // Starts as a copy of s, so the fields that OptionsToSettings leaves alone can be compared with
  // their old values.
  TSettings back = s;
  OptionsToSettings(info, back);
  TSettings expected = s;
  expected.ExcludedAdapters = {"eth2"};
  EXPECT_EQ(back, expected);

  // The same limits as for the file: 0 rises to 100, 257 keeps its low byte 1, a negative full
  // scale becomes 0 and a huge one stops at kMaxFullScale. Zoom changes to 4 in info, yet expected
  // keeps 3.
  info.Interval = 0;
  info.GraphType = 257;
  info.MaxTransfer_Total = -5;
  info.MaxTransfer_In = 99'999'999'999'999;
  info.Zoom = 4;
  OptionsToSettings(info, back);
  expected.Interval = 100;
  expected.GraphType = 1;
  expected.MaxTransferTotal = 0;
  expected.MaxTransferIn = kMaxFullScale;
  EXPECT_EQ(back, expected);
}

struct TPathCase {
  const char* Exe;
  const char* Dir;
  const char* Stripped;
};

class PathFunctions : public testing::TestWithParam<TPathCase> {};

// The settings file takes the program's path with the extension replaced, so a renamed program
// gets a settings file of its own.
TEST_P(PathFunctions, SplitTheExecutablePath) {
  const TPathCase& c = GetParam();
  EXPECT_EQ(ExeDirOf(c.Exe), c.Dir);
  EXPECT_EQ(StripExtension(c.Exe), c.Stripped);
  EXPECT_EQ(SettingsPathFor(c.Exe), std::string(c.Stripped) + ".ini");
}

// One extension goes at most, so b.tar.gz leaves b.tar. A dot that starts the file name belongs to
// the name. For a file in the root the folder is "/" and not empty; a bare file name has an empty
// folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathFunctions,
    testing::Values(TPathCase{"/opt/zindrel/Zindrel", "/opt/zindrel", "/opt/zindrel/Zindrel"},
                    TPathCase{"/x/meter.exe", "/x", "/x/meter"},
                    // A dot in a folder name is no extension.
                    TPathCase{"/home/a/my.tools/zindrel", "/home/a/my.tools",
                              "/home/a/my.tools/zindrel"},
                    TPathCase{"/a/b.tar.gz", "/a", "/a/b.tar"},
                    TPathCase{"/a/.zindrel", "/a", "/a/.zindrel"},
                    TPathCase{"/a/.zindrel.bin", "/a", "/a/.zindrel"},
                    TPathCase{"/Zindrel", "/", "/Zindrel"}, TPathCase{"meter.exe", "", "meter"}));

TEST(GetExeDir, IsTheFolderOfThisProgram) {
  const std::string dir = GetExeDir();
  // ASSERT ends the test here on an empty result, since front() and back() on an empty string are
  // undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  EXPECT_NE(dir.back(), '/');
  // Ties the test to the name of its own binary: renaming the core_SettingsTest target needs a
  // change here.
  EXPECT_TRUE(fs::is_regular_file(dir + "/core_SettingsTest"));
}

}  // namespace
