// SPDX-License-Identifier: MIT
// The router source against Debian's miniupnpd in the router's namespace,
// rwan its external interface: SSDP discovery from this namespace finds it
// on the default route's link, and its WANCommonInterfaceConfig counters
// are what the router's kernel counted on rwan.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "links/Links.h"
#include "router/RouterSource.h"
#include "router/UpnpClient.h"
#include "router/tests/RouterLab.h"

namespace {

bool ReadUntil(ICounterSource& source, const std::function<bool(const TSourceReading&)>& done,
               TSourceReading& last) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    last = source.Read();
    if (done(last)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(UpnpNetns, DiscoveryFindsTheGatewayAndItsCountersAreTheWans) {
  const std::string why = TNetnsSandbox::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  if (!std::filesystem::exists("/usr/sbin/miniupnpd")) GTEST_SKIP() << "miniupnpd is not installed";
  TRouterLab lab;
  ASSERT_EQ(lab.Error(), "");
  ASSERT_TRUE(lab.StartMiniupnpd()) << lab.Error();

  TRouterSource source(MakeRouterClient(TRouterSettings{}), 1000);  // UPnP, discovered
  TSourceReading first;
  ASSERT_TRUE(ReadUntil(
      source, [](const TSourceReading& r) { return r.Fresh; }, first))
      << (first.Problem ? first.Problem->what() : "");
  EXPECT_EQ(first.Name, kRouterName);
  EXPECT_EQ(source.Describe(), "UPnP 10.77.0.1");
  const TRouterLab::TCounters before = lab.Wan();
  ASSERT_TRUE(lab.SendIn(300, 1000));
  ASSERT_TRUE(lab.SendOut(100, 800));
  const TRouterLab::TCounters after = lab.Wan();
  TSourceReading last;
  EXPECT_TRUE(ReadUntil(
      source,
      [&](const TSourceReading& r) {
        return r.Fresh && r.In - first.In == after.Received - before.Received &&
               r.Out - first.Out == after.Sent - before.Sent;
      },
      last))
      << last.In - first.In << " of " << after.Received - before.Received << ", "
      << last.Out - first.Out << " of " << after.Sent - before.Sent;

  // Stopped, it gives no data and says why; back, the bytes between count.
  lab.Pause(true);
  EXPECT_TRUE(ReadUntil(
      source, [](const TSourceReading& r) { return !r.Fresh; }, last));
  EXPECT_EQ(last.State, TSourceState::NoData);
  EXPECT_TRUE(last.Problem.has_value());
  ASSERT_TRUE(lab.SendIn(100, 500));
  lab.Pause(false);
  const TRouterLab::TCounters back = lab.Wan();
  EXPECT_TRUE(ReadUntil(
      source,
      [&](const TSourceReading& r) {
        return r.Fresh && r.In - first.In == back.Received - before.Received;
      },
      last))
      << last.In - first.In << " of " << back.Received - before.Received;
}

}  // namespace
