// SPDX-License-Identifier: MIT
// zindrel-bar --interface :router against Debian's snmpd in the router's
// namespace, with steady traffic over its WAN: over the steady seconds the
// feed's rate is the one the router's kernel counted, within 1 %.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "barfeed/tests/FeedProcess.h"
#include "router/tests/RouterLab.h"

namespace {

// "↓ 123.45 KB/s ↑   0.00 KB/s": the incoming rate, bytes per second.
double InRate(const std::string& line) {
  static const QRegularExpression pattern(QStringLiteral("↓ +([0-9]+\\.[0-9]{2}) (K|M|G)?B/s"));
  const QRegularExpressionMatch m = pattern.match(QString::fromStdString(line));
  EXPECT_TRUE(m.hasMatch()) << line;
  const double unit = m.captured(2) == QStringLiteral("K")   ? 1e3
                      : m.captured(2) == QStringLiteral("M") ? 1e6
                      : m.captured(2) == QStringLiteral("G") ? 1e9
                                                             : 1;
  return m.captured(1).toDouble() * unit;
}

TEST(FeedRouter, RatesAreTheRoutersWanCountersWithinOnePercent) {
  const std::string why = TNetnsSandbox::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  if (!std::filesystem::exists("/usr/sbin/snmpd")) GTEST_SKIP() << "snmpd is not installed";
  TRouterLab lab;
  ASSERT_EQ(lab.Error(), "");
  ASSERT_TRUE(lab.StartSnmpd("feed-lab-secret")) << lab.Error();
  const std::string ini = lab.Scratch() + "/Zindrel.ini";
  std::ofstream(ini) << "[Router]\nProtocol=snmp\nCommunity=feed-lab-secret\n";

  TFeedProcess feed({"--bar", "plain", "--interface", ":router", "--interval", "1000", "--bytes",
                     "--config", ini});
  ASSERT_TRUE(feed.ReadLine());
  std::atomic<bool> stop = false;
  std::thread sender([&] {
    // A frame a millisecond, each at its own time from the start: the rate
    // stays 400 kB/s over any second, whatever else runs on the machine.
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t k = 0; !stop; ++k) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(k));
      if (!lab.SendIn(1, 400)) break;
    }
  });
  // Debian's snmpd refreshes its counters every 3 s: two of its periods to
  // settle, then three whole ones timed by the kernel.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(feed.ReadLine());
  const TRouterLab::TCounters before = lab.Wan();
  const auto start = std::chrono::steady_clock::now();
  std::vector<double> rates;
  for (int i = 0; i < 9; ++i) {
    const std::optional<std::string> line = feed.ReadLine();
    ASSERT_TRUE(line);
    rates.push_back(InRate(*line));
  }
  const TRouterLab::TCounters after = lab.Wan();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  stop = true;
  sender.join();
  double mean = 0;
  for (const double r : rates) mean += r / static_cast<double>(rates.size());
  const double kernel = static_cast<double>(after.Received - before.Received) / seconds;
  EXPECT_GT(kernel, 50'000);
  EXPECT_NEAR(mean, kernel, 0.01 * kernel) << testing::PrintToString(rates);
  EXPECT_EQ(feed.Stop(), SIGTERM);
  EXPECT_EQ(feed.Errors().find("feed-lab-secret"), std::string::npos);
}

// The router's WAN link taken down: the feed's class and {state} say so,
// from what the router tells (there is no sysfs entry for it here).
TEST(FeedRouter, AWanLinkDownShowsAsDown) {
  const std::string why = TNetnsSandbox::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  if (!std::filesystem::exists("/usr/sbin/snmpd")) GTEST_SKIP() << "snmpd is not installed";
  TRouterLab lab;
  ASSERT_EQ(lab.Error(), "");
  ASSERT_TRUE(lab.StartSnmpd("feed-lab-secret")) << lab.Error();
  const std::string ini = lab.Scratch() + "/Zindrel.ini";
  std::ofstream(ini) << "[Router]\nProtocol=snmp\nCommunity=feed-lab-secret\n";
  TFeedProcess feed({"--bar", "waybar", "--interface", ":router", "--interval", "1000", "--format",
                     "{state}", "--config", ini});
  // A line whose text is the state and, for a link down, whose class too.
  const auto says = [&](const std::string& state) {
    for (int i = 0; i < 20; ++i) {
      const std::optional<std::string> line = feed.ReadLine();
      if (!line) return false;
      const std::size_t classes = line->find("\"class\":");
      if (line->find("\"text\":\"" + state + "\"") != std::string::npos &&
          (state == "up" || (classes != std::string::npos &&
                             line->find("\"" + state + "\"", classes) != std::string::npos)))
        return true;
    }
    return false;
  };
  EXPECT_TRUE(says("up"));
  ASSERT_TRUE(lab.SetWanUp(false));
  EXPECT_TRUE(says("down"));
  EXPECT_EQ(feed.Stop(), SIGTERM);
}

}  // namespace
