// SPDX-License-Identifier: MIT
#include "tick/MeterTick.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/BmpReader.h"
#include "ifmeter/ifmeter_fake.h"
#include "links/tests/SharedLinks.h"
#include "netwatch/StatsLibrary.h"
#include "tools/zindrel-frame/FrameTool.h"

namespace {

// What the history would be handed.
class TTotalsSink : public ITrafficSink {
 public:
  void Record(const char* name, const std::uint8_t*, std::int64_t received, std::int64_t sent,
              std::int64_t receivedCounter, std::int64_t sentCounter) override {
    Name = name;
    In += received;
    Out += sent;
    InCounter = receivedCounter;
    OutCounter = sentCounter;
  }
  void FirstTick() override { ++FirstTicks; }

  std::string Name;
  std::int64_t In = 0;
  std::int64_t Out = 0;
  std::int64_t InCounter = -1, OutCounter = -1;
  int FirstTicks = 0;
};

struct TTickCase {
  const char* Name;
  bool UnitBps;
  // eth0's counters, one pair per tick, a second apart.
  std::vector<std::pair<std::int64_t, std::int64_t>> Counters;
  // The samples as zindrel-frame reads them: its last frame is the tick's.
  const char* Samples;
  std::int64_t HistoryIn, HistoryOut;
  TActivity Activity;
  const char* Tip;
};

// Full scales of 100 Mbit/s: 12,500,000 bytes per second each way.
constexpr std::int64_t kFullScale = 12'500'000;

class MeterTickCase : public testing::TestWithParam<TTickCase> {
 protected:
  void SetUp() override {
    IfmeterFake_Reset();
    IfmeterFake_AddInterface("eth0", nullptr, 100'000'000, 1500);
    IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
    StatsLibrary::Open();
  }
  void TearDown() override {
    StatsLibrary::Close();
    IfmeterFake_Reset();
  }
};

TEST_P(MeterTickCase, SamplesRecordsDrawsAndTells) {
  const TTickCase& c = GetParam();
  std::chrono::nanoseconds now{0};
  TMeterTick tick([&now] { return now; });
  TSettings settings;
  settings.UnitBps = c.UnitBps;
  settings.MaxTransferTotal = settings.MaxTransferIn = settings.MaxTransferOut = kFullScale;
  tick.Configure(settings);
  TTotalsSink sink;
  tick.SetSink(&sink);
  tick.Selection().Choose(0, "");
  tick.Selection().Select();
  const std::string skin = ZINDREL_SOURCE_DIR "/skin/default";
  tick.LoadSkin(TSkinFolder(skin));

  TTickResult last;
  bool first = true;
  for (const auto& [in, out] : c.Counters) {
    IfmeterFake_SetCounters(0, in, out);
    // Another reader's choice in between changes nothing.
    Ifmeter_SetIndex(1);
    now += std::chrono::seconds(1);
    last = tick.Run();
    EXPECT_TRUE(last.Frame.Any);
    EXPECT_EQ(last.Frame.Whole, first) << "the first frame is shown whole, the others by box";
    first = false;
  }
  EXPECT_EQ(sink.FirstTicks, 1);
  EXPECT_EQ(sink.Name, "eth0");
  EXPECT_EQ(sink.In, c.HistoryIn);
  EXPECT_EQ(sink.Out, c.HistoryOut);
  // The counters the last tick's bytes end at, for the history's dumps.
  EXPECT_EQ(sink.InCounter, c.Counters.back().first);
  EXPECT_EQ(sink.OutCounter, c.Counters.back().second);
  EXPECT_EQ(last.Sample.Activity, c.Activity);
  // The tip changes with the figures; the last tick's is handed out unless
  // it reads as the one before.
  EXPECT_EQ(tick.TrayTip().Text().toStdString(), c.Tip);

  const std::string bmp = (std::filesystem::temp_directory_path() /
                           ("zindrel-tick-" + std::to_string(getpid()) + ".bmp"))
                              .string();
  std::vector<std::string> args = {skin, bmp};
  if (!c.UnitBps) args.emplace_back("--bytes");
  std::istringstream samples(c.Samples);
  std::ostringstream err;
  ASSERT_EQ(RunFrameTool(args, samples, err), 0) << err.str();
  TBitmap expected;
  LoadBitmapFromFile(expected, bmp);
  std::filesystem::remove(bmp);
  const TBitmap& frame = tick.Frame().FBuffer;
  ASSERT_EQ(frame.Width(), expected.Width());
  ASSERT_EQ(frame.Height(), expected.Height());
  int differing = 0;
  for (std::int64_t i = 0; i < std::int64_t{frame.Width()} * frame.Height(); ++i)
    differing += (frame.Pixels()[i] & 0xFFFFFFu) != (expected.Pixels()[i] & 0xFFFFFFu);
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    , MeterTickCase,
    testing::Values(
        // 10 Mbit/s in, 1 out: 10 % and 1 % of 100 Mbit/s, 11 % in all.
        TTickCase{"BothWaysInBits",
                  true,
                  {{0, 0}, {1'250'000, 125'000}},
                  "0 0 0 0 0 0\n1100 1375000 1000 1250000 100 125000\n",
                  1'250'000,
                  125'000,
                  TActivity::InOut,
                  "Zindrel — eth0 ↓ 10.00 Mbps ↑ 1.00 Mbps"},
        // 500 KB/s in: 4 %.
        TTickCase{"InOnlyInBytes",
                  false,
                  {{0, 0}, {500'000, 0}},
                  "0 0 0 0 0 0\n400 500000 400 500000 0 0\n",
                  500'000,
                  0,
                  TActivity::In,
                  "Zindrel — eth0 ↓ 500.00 KB/s ↑ 0.00 KB/s"},
        // A counter that went down starts a new baseline: that tick shows
        // and records nothing. 1000 B/s is 0.008 %, shown as 0.01 %.
        TTickCase{"CounterDownIsABaseline",
                  true,
                  {{0, 0}, {1000, 1000}, {500, 500}, {500, 1500}},
                  "0 0 0 0 0 0\n2 2000 1 1000 1 1000\n0 0 0 0 0 0\n1 1000 0 0 1 1000\n",
                  1000,
                  2000,
                  TActivity::Out,
                  "Zindrel — eth0 ↓ 0.00 Kbps ↑ 8.00 Kbps"},
        TTickCase{"Idle",
                  true,
                  {{5, 5}, {5, 5}, {5, 5}},
                  "0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0 0 0\n",
                  0,
                  0,
                  TActivity::Idle,
                  "Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps"}),
    [](const testing::TestParamInfo<TTickCase>& info) { return std::string(info.param.Name); });

// The interface is read by its place in the list the library holds now: a
// list rebuilt by someone else is searched again, and the same interface
// goes on being counted.
TEST(MeterTick, AListRebuiltUnderItIsSearchedAgain) {
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);
  const std::int32_t wlan0 = IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  StatsLibrary::Open();
  std::chrono::nanoseconds now{0};
  TMeterTick tick([&now] { return now; });
  TSettings settings;
  settings.Adapter = 1;
  settings.AdapterName = "wlan0";
  settings.MaxTransferTotal = settings.MaxTransferIn = settings.MaxTransferOut = kFullScale;
  tick.Configure(settings);
  tick.Selection().Choose(1, "wlan0");
  tick.Selection().Select();
  IfmeterFake_SetCounters(wlan0, 1000, 0);
  now += std::chrono::seconds(1);
  tick.Run();
  // wlan0 now carries the default route: listed first.
  IfmeterFake_Reset();
  const std::int32_t moved = IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);
  IfmeterFake_SetCounters(moved, 1000, 0);
  StatsLibrary::Reload();
  IfmeterFake_SetCounters(moved, 3000, 0);
  now += std::chrono::seconds(1);
  const TTickResult result = tick.Run();
  EXPECT_EQ(tick.Selection().Index(), 0);
  EXPECT_EQ(result.Sample.RateIn, 2000);
  StatsLibrary::Close();
  IfmeterFake_Reset();
}

TLink Link(std::int32_t index, const char* name, const char* kind = "") {
  TLink l;
  l.Index = index;
  l.Name = name;
  l.Kind = kind;
  return l;
}

// The options dialog is handed the automatic scales in use (1-2-5 steps in
// bytes, 1 KB/s at least) and the links that sit on a device now.
TEST(MeterTick, TheOptionsGetTheScalesInUseAndThePhysicalLinks) {
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);  // no speed: automatic scales
  StatsLibrary::Open();
  std::chrono::nanoseconds now{0};
  TMeterTick tick([&now] { return now; });
  TSettings settings;
  settings.UnitBps = false;
  settings.MaxTransferTotal = settings.MaxTransferIn = settings.MaxTransferOut = 0;
  tick.Configure(settings);
  tick.Selection().Choose(0, "");
  tick.Selection().Select();
  tick.Run();
  IfmeterFake_SetCounters(0, 3000, 0);
  now += std::chrono::seconds(1);
  tick.Run();

  char folder[] = "/tmp/zindrel-sysfs.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string sysNet = folder;
  for (const char* name : {"eth0", "eth1"})
    std::filesystem::create_directories(sysNet + "/" + name + "/device");
  std::filesystem::create_directories(sysNet + "/veth0");
  auto links = std::make_shared<std::vector<TLink>>(
      std::vector<TLink>{Link(2, "eth0"), Link(3, "veth0", "veth")});
  tick.SetLinks(std::make_unique<TSharedLinks>(links), TSysfsNet(sysNet));
  // A card plugged in since the last look: offered too.
  links->push_back(Link(4, "eth1"));

  TOptionInformation info;
  tick.FillOptions(info);
  EXPECT_EQ(info.AutoScale_Total, 5000);
  EXPECT_EQ(info.AutoScale_In, 5000);
  EXPECT_EQ(info.AutoScale_Out, 1000);
  EXPECT_EQ(info.PhysicalAdapters, (std::vector<std::string>{"eth0", "eth1"}));
  std::filesystem::remove_all(sysNet);
  StatsLibrary::Close();
  IfmeterFake_Reset();
}

// A router that never answers (a socket bound on loopback that reads
// nothing): no traffic, and the tip names the router, how it is asked and
// why there is no figure, never the community.
TEST(MeterTick, ASilentRouterShowsNoTrafficAndTheTipSaysWhy) {
  const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const int port = ntohs(address.sin_port);

  TMeterTick tick;
  TSettings settings;
  settings.AdapterName = ":router";
  settings.Router.Protocol = TRouterSettings::TProtocol::Snmp;
  settings.Router.Address = "127.0.0.1";
  settings.Router.Port = port;
  settings.Router.Community = "tick-secret";
  tick.Configure(settings);
  tick.LoadSkin(TSkinFolder(ZINDREL_SOURCE_DIR "/skin/default"));
  const std::string why =
      "127.0.0.1 のポート " + std::to_string(port) + " から 1 秒以内に SNMP の応答がありません";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  TTickResult result;
  while (std::chrono::steady_clock::now() < until &&
         tick.TrayTip().Text().toStdString().find(why) == std::string::npos) {
    result = tick.Run();
    EXPECT_EQ(result.Sample.RateIn, 0);
    EXPECT_EQ(result.Sample.RateOut, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string tip = tick.TrayTip().Text().toStdString();
  EXPECT_EQ(tip.rfind("Zindrel — ルーター（インターネット） ↓ ", 0), 0u) << tip;
  EXPECT_NE(tip.find("\nSNMP 127.0.0.1: " + why), std::string::npos) << tip;
  EXPECT_EQ(tip.find("tick-secret"), std::string::npos);
  EXPECT_EQ(tick.Reading().State, TSourceState::NoData);
  TOptionInformation info;
  tick.FillOptions(info);
  EXPECT_EQ(info.RouterDescription, "SNMP 127.0.0.1");
  ::close(silent);
}

}  // namespace
