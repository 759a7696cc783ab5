// SPDX-License-Identifier: MIT
// What each update of the feed shows, against the scripted statistics
// library and a scripted clock: the text, the tray's activity as the
// class, and the usage of the full scale as the percentage.
#include "barfeed/BarFeed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ifmeter/ifmeter_fake.h"
#include "netwatch/StatsLibrary.h"

namespace {

struct TStep {
  std::int64_t In, Out;  // octets moved in the step's second
  const char* Text;
  const char* Class;
  int Percentage;
};

TEST(BarFeed, EachUpdateShowsTheRatesTheActivityAndTheUsage) {
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("eth1", nullptr, 0, 1500);
  const std::int32_t eth0 = IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);
  StatsLibrary::Open();
  TSettings settings;
  settings.UnitBps = false;
  settings.MaxTransferTotal = 1000;  // bytes per second
  std::int64_t seconds = 0, in = 0, out = 0;
  TBarFeed feed(
      settings, "eth0", "/nonexistent/Zindrel-history.sqlite3",
      [&] { return std::chrono::nanoseconds(std::chrono::seconds(seconds)); },
      [] { return std::int64_t{1'700'000'000}; });
  IfmeterFake_SetCounters(eth0, in, out);
  ASSERT_TRUE(feed.Start());

  const TStep steps[] = {
      {500, 0, "↓   0.50 KB/s ↑   0.00 KB/s", "in", 50},
      {0, 250, "↓   0.00 KB/s ↑   0.25 KB/s", "out", 25},
      {100, 100, "↓   0.10 KB/s ↑   0.10 KB/s", "both", 20},
      {0, 0, "↓   0.00 KB/s ↑   0.00 KB/s", "idle", 0},
      // Past the full scale the usage stops at 100 %.
      {1'500'000, 0, "↓   1.50 MB/s ↑   0.00 KB/s", "in", 100},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Text);
    ++seconds;
    in += step.In;
    out += step.Out;
    IfmeterFake_SetCounters(eth0, in, out);
    const TBarUpdate update = feed.Update();
    EXPECT_EQ(update.Text, step.Text);
    EXPECT_EQ(update.Classes, std::vector<std::string>{step.Class});
    EXPECT_EQ(update.Percentage, step.Percentage);
    EXPECT_EQ(update.Instance, "eth0");
    // Without a history, the tooltip is the interface and its rates.
    EXPECT_EQ(update.Tooltip, "eth0 " + update.ShortText);
  }
  StatsLibrary::Close();
  IfmeterFake_Reset();
}

TEST(BarFeed, AnInterfaceTheCommandLineNamesMustBeThere) {
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);
  StatsLibrary::Open();
  TBarFeed missing(TSettings{}, "wlan9", "/nonexistent/h.sqlite3");
  EXPECT_FALSE(missing.Start());
  // The settings' choice may be absent: the feed runs, and says it is gone
  // rather than idle.
  TSettings settings;
  settings.AdapterName = "wlan9";
  TBarFeed chosen(settings, "", "/nonexistent/h.sqlite3");
  ASSERT_TRUE(chosen.Start());
  const TBarUpdate update = chosen.Update();
  EXPECT_EQ(update.Classes, std::vector<std::string>{"gone"});
  EXPECT_EQ(update.Instance, "");
  StatsLibrary::Close();
  IfmeterFake_Reset();
}

}  // namespace
