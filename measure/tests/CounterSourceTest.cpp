// SPDX-License-Identifier: MIT
// The local counter source over the scripted statistics library: what it
// reads, and the states a user sees.
#include "measure/LocalCounterSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ifmeter/ifmeter_fake.h"
#include "netwatch/StatsLibrary.h"

namespace {

class LocalCounterSource : public testing::Test {
 protected:
  void SetUp() override {
    IfmeterFake_Reset();
    IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);
    FWlan = IfmeterFake_AddInterface("wlan0", kMac, 0, 1500);
    StatsLibrary::Open();
  }
  void TearDown() override {
    StatsLibrary::Close();
    IfmeterFake_Reset();
  }
  static constexpr std::uint8_t kMac[6] = {2, 0, 0, 0, 0, 7};
  int FWlan = -1;
};

TEST_F(LocalCounterSource, ListsTheInterfacesThenTheTwoChoicesOfTheirOwn) {
  EXPECT_EQ(ListCounterSources(),
            (std::vector<std::string>{"eth0", "wlan0", ":physical", ":router"}));
}

// Read by name wherever the list has it; gone, it says so and reads no
// bytes; a failed update is no data, with why.
TEST_F(LocalCounterSource, StatesOfTheChosenInterface) {
  TLocalCounterSource source;
  source.Selection().Choose(0, "wlan0");
  IfmeterFake_SetCounters(FWlan, 5'000'000'000, 7);
  TSourceReading r = source.Read();
  EXPECT_EQ(r.Name, "wlan0");
  EXPECT_EQ(r.Address[5], 7);
  EXPECT_EQ(r.In, 5'000'000'000);
  EXPECT_EQ(r.Out, 7);
  EXPECT_EQ(r.State, TSourceState::Up);
  EXPECT_TRUE(r.Fresh && r.New);
  EXPECT_FALSE(r.Problem);

  IfmeterFake_FailUpdates(FWlan, 1);
  r = source.Read();
  EXPECT_FALSE(r.Fresh);
  EXPECT_EQ(r.State, TSourceState::NoData);
  EXPECT_TRUE(r.Problem);

  IfmeterFake_RemoveInterface(FWlan);
  EXPECT_FALSE(source.Refresh());
  r = source.Read();
  EXPECT_EQ(r.State, TSourceState::Gone);
  EXPECT_EQ(r.In, 0);
}

}  // namespace
