// SPDX-License-Identifier: MIT
// The feed against the kernel, in a network namespace of its own, with
// traffic of known size: over about 10 s its rates add up to what the
// kernel counted, as the window's do (both sample through the same
// sampler; the feed's text truncates each rate to 10 B/s), and every
// waybar line is one JSON object with the four keys.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "barfeed/tests/FeedProcess.h"
#include "ifmeter/tests/Netns.h"

namespace {

// A scratch folder, removed afterwards.
class TScratch {
 public:
  TScratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zindrel-bar-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) FPath = pattern;
  }
  ~TScratch() {
    std::error_code ignored;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ignored);
  }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

std::int64_t SentBytes(const std::string& name) {
  std::ifstream in("/sys/class/net/" + name + "/statistics/tx_bytes");
  std::int64_t bytes = -1;
  in >> bytes;
  return bytes;
}

// "↓   0.00 KB/s ↑ 123.45 KB/s": the outgoing rate, bytes per second.
double OutRate(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("↑ +([0-9]+\\.[0-9]{2}) (K|M|G)B/s$"));
  const QRegularExpressionMatch m = pattern.match(text);
  EXPECT_TRUE(m.hasMatch()) << text.toStdString();
  const double unit = m.captured(2) == QStringLiteral("K")   ? 1e3
                      : m.captured(2) == QStringLiteral("M") ? 1e6
                                                             : 1e9;
  return m.captured(1).toDouble() * unit;
}

TEST(FeedNetns, RatesAddUpToTheKernelsCountersOverTenSeconds) {
  const std::string why = TNetnsSandbox::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  TNetnsSandbox sandbox;
  ASSERT_EQ(sandbox.Error(), "");
  if (!sandbox.HasOwnSysfs()) GTEST_SKIP() << "no sysfs of the namespace's own";
  // Without IPv6 the kernel sends nothing of its own on the link.
  ASSERT_TRUE(TNetnsSandbox::Run(
      "for f in /proc/sys/net/ipv6/conf/default/disable_ipv6 "
      "/proc/sys/net/ipv6/conf/all/disable_ipv6; do [ ! -e $f ] || echo 1 >$f || exit 1; done && "
      "ip link add vcard type veth peer name vpeer netns " +
      std::to_string(sandbox.PeerPid()) + " && ip link set vcard up"));
  ASSERT_EQ(sandbox.InPeer([] {
    return std::string(TNetnsSandbox::Run("ip link set vpeer up") ? "up" : "failed");
  }),
            "up");

  constexpr int kIntervalMs = 500;
  TFeedProcess feed({"--bar", "waybar", "--interface", "vcard", "--interval",
                     std::to_string(kIntervalMs), "--bytes", "--config", "/nonexistent/Z.ini"});
  // The first update covers a quiet interval: the traffic starts after it.
  ASSERT_TRUE(feed.ReadLine());
  const std::int64_t before = SentBytes("vcard");

  std::atomic<bool> sent = false;
  std::thread sender([&] {
    const uint8_t anywhere[6] = {0x02, 0, 0, 0, 0, 0x09};
    const auto start = std::chrono::steady_clock::now();
    // About 150 kB/s, in frames of 1000 to 1499 bytes, for 10 s: the pace
    // is the traffic's shape, nothing waits on it.
    for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(10); ++i) {
      if (!SendFrame("vcard", anywhere, 1000 + i % 500)) break;
      if (i % 15 == 14) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    sent = true;
  });
  double counted = 0;
  int lines = 0;
  // While it sends, and two updates after it stopped so that its last
  // bytes are counted.
  for (int after = 0; after < 2;) {
    const std::optional<std::string> line = feed.ReadLine();
    ASSERT_TRUE(line);
    QJsonParseError error{};
    const QJsonObject o =
        QJsonDocument::fromJson(QByteArray::fromStdString(*line), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << *line;
    EXPECT_EQ(o.keys(), (QStringList{"class", "percentage", "text", "tooltip"})) << *line;
    EXPECT_TRUE(o["percentage"].isDouble() && o["percentage"].toInt() >= 0 &&
                o["percentage"].toInt() <= 100)
        << *line;
    counted += OutRate(o["text"].toString()) * kIntervalMs / 1000.0;
    ++lines;
    if (sent) ++after;
  }
  sender.join();
  const std::int64_t moved = SentBytes("vcard") - before;
  EXPECT_GT(moved, 200'000);
  // Each update's interval is its own elapsed time, a few ms off 500 ms.
  EXPECT_NEAR(counted, static_cast<double>(moved), 0.02 * static_cast<double>(moved))
      << lines << " updates";
  EXPECT_EQ(feed.Stop(), SIGTERM);
  EXPECT_EQ(feed.Errors(), "");
}

}  // namespace

namespace {

// The i3bar block's instance: the interface the update is of.
std::string Instance(const std::string& line) {
  QString body = QString::fromStdString(line);
  if (body.startsWith(QLatin1Char(','))) body.remove(0, 1);
  const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
  return doc.array().at(0).toObject()["instance"].toString().toStdString();
}

TEST(FeedNetns, FollowsTheDefaultRouteAsItMoves) {
  const std::string why = TNetnsSandbox::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  TNetnsSandbox sandbox;
  ASSERT_EQ(sandbox.Error(), "");
  ASSERT_TRUE(TNetnsSandbox::Run(
      "ip link add wired type veth peer name wiredp && ip link add wifi type veth peer name wifip "
      "&& "
      "for l in wired wiredp wifi wifip; do ip link set $l up || exit 1; done && "
      "ip addr add 10.1.0.1/24 dev wired && ip addr add 10.2.0.1/24 dev wifi && "
      "ip route add default via 10.1.0.2 dev wired"));
  // No settings file: Adapter=0, the default route's interface.
  TScratch dir;
  TFeedProcess feed(
      {"--bar", "i3bar", "--interval", "100", "--config", dir.Path() + "/Zindrel.ini"});
  ASSERT_TRUE(feed.ReadLine());  // the header
  ASSERT_TRUE(feed.ReadLine());  // the array's start
  std::optional<std::string> line = feed.ReadLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(Instance(*line), "wired") << *line;
  ASSERT_TRUE(
      TNetnsSandbox::Run("ip route del default && ip route add default via 10.2.0.2 dev wifi"));
  // The next updates move over once the kernel's notice is in.
  std::string shown;
  for (int i = 0; i < 50 && shown != "wifi"; ++i) {
    line = feed.ReadLine();
    ASSERT_TRUE(line);
    shown = Instance(*line);
  }
  EXPECT_EQ(shown, "wifi");
  EXPECT_EQ(feed.Stop(), SIGTERM);
  EXPECT_EQ(feed.Errors(), "");
}

// The watched link goes down, then away: the class and {state} say so at
// the next updates, where an idle link would read "idle".
TEST(FeedNetns, TellsALinkDownThenGone) {
  const std::string why = TNetnsSandbox::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  TNetnsSandbox sandbox;
  ASSERT_EQ(sandbox.Error(), "");
  if (!sandbox.HasOwnSysfs()) GTEST_SKIP() << "no sysfs of the namespace's own";
  ASSERT_TRUE(
      TNetnsSandbox::Run("ip link add vcard type veth peer name vpeer && ip link set vpeer up && "
                         "ip link set vcard up"));
  TScratch dir;
  TFeedProcess feed({"--bar", "waybar", "--interval", "100", "--interface", "vcard", "--format",
                     "{interface} {state}", "--config", dir.Path() + "/Zindrel.ini"});
  const auto next = [&](const char* state) {
    // The kernel's notice comes within a few updates.
    QJsonObject o;
    for (int i = 0; i < 50; ++i) {
      const std::optional<std::string> line = feed.ReadLine();
      if (!line) break;
      o = QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
      if (o["text"].toString().endsWith(QString::fromUtf8(state))) break;
    }
    return o;
  };
  QJsonObject o = next("up");
  EXPECT_EQ(o["text"].toString(), QStringLiteral("vcard up"));
  EXPECT_NE(o["class"].toArray().at(0).toString(), QStringLiteral("down"));
  ASSERT_TRUE(TNetnsSandbox::Run("ip link set vcard down"));
  o = next("down");
  EXPECT_EQ(o["text"].toString(), QStringLiteral("vcard down"));
  EXPECT_EQ(o["class"].toArray().at(0).toString(), QStringLiteral("down"));
  ASSERT_TRUE(TNetnsSandbox::Run("ip link del vcard"));
  o = next("gone");
  EXPECT_TRUE(o["text"].toString().endsWith(QStringLiteral("gone")))
      << o["text"].toString().toStdString();
  EXPECT_EQ(o["class"].toArray().at(0).toString(), QStringLiteral("gone"));
  EXPECT_EQ(feed.Stop(), SIGTERM);
}

}  // namespace
