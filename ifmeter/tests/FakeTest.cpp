// SPDX-License-Identifier: MIT
// The fake library: scripted from code and from a script file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "ifmeter/fake/FakeScript.h"
#include "ifmeter/ifmeter_fake.h"

namespace {

// Drives the fake library through the same C functions an application calls, with interfaces and
// counters set either by IfmeterFake_ calls or by a text script whose path is in an environment
// variable. The tests pin down one cycle: Initialize takes the list, SetIndex selects an entry,
// Update reads its counters, and the getters report what was last taken. The fake and the
// environment outlive a single test, so the fixture clears both before and after each one. The
// last test goes straight to the script parser and needs no fixture.
const uint8_t kMac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
const uint8_t kZeros[6] = {};

class FakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("IFMETER_FAKE_SCRIPT");
    IfmeterFake_Reset();
  }
  void TearDown() override {
    unsetenv("IFMETER_FAKE_SCRIPT");
    IfmeterFake_Reset();
    // Empty unless WriteScript ran, so tests scripted from code delete nothing.
    if (!FPath.empty()) std::remove(FPath.c_str());
  }

  // Writes the script file (whole, then renamed over, as the header asks).
  void WriteScript(const std::string& text) {
    // Chosen once per test, so a second WriteScript replaces the file already in use; the process
    // id keeps test processes running in parallel apart.
    if (FPath.empty()) FPath = "/tmp/ifmeter_fake_test_" + std::to_string(getpid()) + ".txt";
    const std::string temp = FPath + ".new";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the rename. A named stream could still hold unwritten text at that point.
    std::ofstream(temp) << text;
    ASSERT_EQ(std::rename(temp.c_str(), FPath.c_str()), 0);
    setenv("IFMETER_FAKE_SCRIPT", FPath.c_str(), 1);
  }

  std::string FPath;
};

TEST_F(FakeTest, ScriptedInterfacesAreListedAtInitialize) {
  EXPECT_EQ(IfmeterFake_AddInterface("eth0", kMac, 100000000, 1500), 0);
  EXPECT_EQ(IfmeterFake_AddInterface("lo", nullptr, 0, 65536), 1);
  EXPECT_EQ(Ifmeter_Num(), 0);  // not before Initialize
  Ifmeter_Initialize();
  ASSERT_EQ(Ifmeter_Num(), 2);
  Ifmeter_SetIndex(0);
  EXPECT_STREQ(Ifmeter_GetName(), "eth0");
  EXPECT_EQ(std::memcmp(Ifmeter_GetAddress(), kMac, 6), 0);
  EXPECT_EQ(Ifmeter_GetSpeed(), 100000000);
  EXPECT_EQ(Ifmeter_GetMTU(), 1500);
  Ifmeter_SetIndex(1);
  EXPECT_EQ(std::memcmp(Ifmeter_GetAddress(), kZeros, 6), 0);

  // Past 32 bits: whole from the 64-bit reader, saturated from the old one.
  IfmeterFake_SetSpeed64(0, 100'000'000'000);
  EXPECT_EQ(Ifmeter_GetSpeed64(), 0);  // loopback still selected
  Ifmeter_Initialize();
  Ifmeter_SetIndex(0);
  EXPECT_EQ(Ifmeter_GetSpeed64(), 100'000'000'000);
  EXPECT_EQ(Ifmeter_GetSpeed(), INT32_MAX);

  // Added later: listed from the next Initialize on.
  const int32_t wlan = IfmeterFake_AddInterface("wlan0", kMac, 0, 1500);
  EXPECT_EQ(Ifmeter_Num(), 2);
  Ifmeter_Finalize();
  EXPECT_EQ(Ifmeter_Num(), 0);
  Ifmeter_Initialize();
  EXPECT_EQ(Ifmeter_Num(), 3);

  // A Wi-Fi bitrate is read live, as the kernel is asked at each call.
  Ifmeter_SetIndex(wlan);
  EXPECT_EQ(Ifmeter_GetWifiBitrate(), 0);
  IfmeterFake_SetWifiBitrate(wlan, 866'700'000);
  EXPECT_EQ(Ifmeter_GetWifiBitrate(), 866'700'000);
  EXPECT_EQ(Ifmeter_GetSpeed64(), 0);  // no fixed speed for all that
  Ifmeter_SetIndex(0);
  EXPECT_EQ(Ifmeter_GetWifiBitrate(), 0);
}

TEST_F(FakeTest, CountersAreReadByUpdateAnd32BitReadersGiveTheLowHalf) {
  const int32_t id = IfmeterFake_AddInterface("eth0", kMac, 0, 1500);
  Ifmeter_Initialize();
  Ifmeter_SetIndex(id);
  IfmeterFake_SetCounters(id, 0x1'8000'0001LL, 0x2'0000'0005LL);
  EXPECT_EQ(Ifmeter_GetInOctets64(), 0);  // not before Update
  Ifmeter_Update();
  EXPECT_EQ(Ifmeter_GetInOctets64(), 0x1'8000'0001LL);
  EXPECT_EQ(Ifmeter_GetOutOctets64(), 0x2'0000'0005LL);
  // The low half of 0x1'8000'0001 is 0x80000001, which as a two's complement int32 is INT32_MIN +
  // 1; that of 0x2'0000'0005 is 5.
  EXPECT_EQ(Ifmeter_GetInOctets(), INT32_MIN + 1);
  EXPECT_EQ(Ifmeter_GetOutOctets(), 5);
}

TEST_F(FakeTest, RemovedInterfaceReadsZerosThenIsNoLongerListed) {
  IfmeterFake_AddInterface("eth0", kMac, 1000, 1500);
  const int32_t wlan = IfmeterFake_AddInterface("wlan0", kMac, 2000, 1400);
  IfmeterFake_SetCounters(0, 10, 20);
  IfmeterFake_SetCounters(wlan, 30, 40);
  Ifmeter_Initialize();
  // Removed after Initialize, so the entry keeps its slot until the next one: index 0 reads as
  // empty while wlan0 stays at index 1.
  IfmeterFake_RemoveInterface(0);
  Ifmeter_SetIndex(0);
  Ifmeter_Update();
  EXPECT_STREQ(Ifmeter_GetName(), "");
  EXPECT_EQ(Ifmeter_GetSpeed(), 0);
  EXPECT_EQ(Ifmeter_GetInOctets64(), 0);
  Ifmeter_SetIndex(1);
  Ifmeter_Update();
  EXPECT_EQ(Ifmeter_GetInOctets64(), 30);

  Ifmeter_Finalize();
  Ifmeter_Initialize();
  ASSERT_EQ(Ifmeter_Num(), 1);
  Ifmeter_SetIndex(0);
  EXPECT_STREQ(Ifmeter_GetName(), "wlan0");
  // The setter takes the id from AddInterface, still 1, although wlan0 has moved to list index 0.
  IfmeterFake_SetCounters(wlan, 31, 41);  // ids survive the removal
  Ifmeter_Update();
  EXPECT_EQ(Ifmeter_GetOutOctets64(), 41);
}

TEST_F(FakeTest, CallsAreCountedAndLoggedInOrder) {
  IfmeterFake_AddInterface("eth0", kMac, 0, 1500);
  Ifmeter_Initialize();
  Ifmeter_SetIndex(0);
  Ifmeter_Update();
  Ifmeter_SetIndex(-1);
  Ifmeter_GetSpeed();
  // The log drops the Ifmeter_ prefix and omits the IfmeterFake_ calls, while CallCount wants the
  // full function name.
  EXPECT_STREQ(IfmeterFake_CallLog(), "Initialize, SetIndex(0), Update, SetIndex(-1), GetSpeed");
  EXPECT_EQ(IfmeterFake_CallCount("Ifmeter_SetIndex"), 2);
  EXPECT_EQ(IfmeterFake_CallCount("Ifmeter_Finalize"), 0);
  EXPECT_EQ(IfmeterFake_CallCount("Update"), -1);  // not a function name: a typo shows
  IfmeterFake_ClearCalls();
  EXPECT_STREQ(IfmeterFake_CallLog(), "");
  EXPECT_EQ(Ifmeter_Num(), 1);  // interfaces stay
}

TEST_F(FakeTest, ScriptStepsAreTakenOnePerUpdateAndTheLastHolds) {
  WriteScript(
      "# two interfaces\n"
      "if eth0 02:11:22:33:44:55 100000000 1500\n"
      "if lo - 0 65536   # no address\n"
      "if eth1 - 25000000000 9000\n"
      "steps eth0 10,1 20,2 4294967306,3\n");
  Ifmeter_Initialize();
  ASSERT_EQ(Ifmeter_Num(), 3);
  Ifmeter_SetIndex(2);
  EXPECT_EQ(Ifmeter_GetSpeed64(), 25'000'000'000);
  EXPECT_EQ(Ifmeter_GetSpeed(), INT32_MAX);
  Ifmeter_SetIndex(0);
  EXPECT_EQ(std::memcmp(Ifmeter_GetAddress(), kMac, 6), 0);
  EXPECT_EQ(Ifmeter_GetSpeed(), 100000000);
  // Four updates against three scripted pairs: the fourth repeats the last pair. 4294967306 is
  // 2^32 + 10, so the 32-bit reader gives 10 afterwards.
  const int64_t expected[][2] = {{10, 1}, {20, 2}, {4294967306LL, 3}, {4294967306LL, 3}};
  for (const auto& step : expected) {
    Ifmeter_Update();
    EXPECT_EQ(Ifmeter_GetInOctets64(), step[0]);
    EXPECT_EQ(Ifmeter_GetOutOctets64(), step[1]);
  }
  EXPECT_EQ(Ifmeter_GetInOctets(), 10);
  Ifmeter_SetIndex(1);
  Ifmeter_Update();
  EXPECT_EQ(Ifmeter_GetMTU(), 65536);
  EXPECT_EQ(Ifmeter_GetInOctets64(), 0);  // no counters scripted
}

TEST_F(FakeTest, ScriptRateGrowsFromItsStartAndARewriteCanRemove) {
  WriteScript(
      "if eth0 - 0 1500\n"
      "if eth1 - 0 1500\n"
      "rate eth0 1000000 0 5000 7\n");
  Ifmeter_Initialize();
  Ifmeter_SetIndex(0);
  Ifmeter_Update();
  const int64_t first = Ifmeter_GetInOctets64();
  // Only a lower bound, because the counter may already have grown from its start of 5000 by the
  // time Update reads it. The out rate is 0, so that side stays exactly 7.
  EXPECT_GE(first, 5000);
  EXPECT_EQ(Ifmeter_GetOutOctets64(), 7);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Ifmeter_Update();
  EXPECT_GE(Ifmeter_GetInOctets64(), first + 20000);  // at least 20 ms at 1 MB/s
  EXPECT_EQ(Ifmeter_GetOutOctets64(), 7);

  // eth0 leaves the script: it vanishes now and is gone at the next refresh.
  WriteScript("if eth1 - 0 1500\n");
  // No Initialize since the rewrite, so Update itself has to notice the changed script.
  Ifmeter_Update();
  EXPECT_STREQ(Ifmeter_GetName(), "");
  EXPECT_EQ(Ifmeter_GetInOctets64(), 0);
  Ifmeter_Finalize();
  Ifmeter_Initialize();
  ASSERT_EQ(Ifmeter_Num(), 1);
  Ifmeter_SetIndex(0);
  EXPECT_STREQ(Ifmeter_GetName(), "eth1");
}

TEST(FakeScriptTest, MalformedLinesAreRejectedWithTheirLineNumber) {
  struct {
    const char* Text;
    const char* ErrorStart;
  } cases[] = {
      {"if eth0 - 0\n", "line 1:"},                      // missing MTU
      {"\nif eth0 02:11:22:33:44 0 1500\n", "line 2:"},  // short MAC
      {"if eth0 02:11:22:33:44:zz 0 1500\n", "line 1:"},
      {"if eth0 - 9223372036854775808 1500\n", "line 1:"},  // speed beyond int64
      {"if eth0 - 0 1500\nif eth0 - 0 1500\n", "line 2:"},  // listed twice
      {"if eth0 - 0 1500\nrate eth0 -5 0\n", "line 2:"},    // negative rate
      {"if eth0 - 0 1500\nsteps eth0 1;2\n", "line 2:"},
      {"if eth0 - 0 1500\nsteps eth0\n", "line 2:"},
      {"if eth0 - 0 1500\nrate eth0 1 1\nsteps eth0 1,1\n", "line 3:"},
      {"iface eth0 - 0 1500\n", "line 1:"},
      {"if averyveryverylongname - 0 1500\n", "line 1:"},
      {"rate eth9 1 1\n", "counters for an interface without an if line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    ifmeter::TFakeScript script;
    std::string error;
    EXPECT_FALSE(ifmeter::ParseFakeScript(c.Text, script, error));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(error.rfind(c.ErrorStart, 0), 0u) << error;
  }
}

}  // namespace
