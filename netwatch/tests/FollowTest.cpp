// SPDX-License-Identifier: MIT
// The meter's sampler and network watch against the kernel, in network
// namespaces the test makes: a moved default route, a re-created link and a
// link chosen by name are followed as the program follows them (on a change:
// coalesce for 200 ms, rebuild the list, re-select, and a fresh baseline only
// where the selection is no longer the same interface).
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/Settings.h"
#include "ifmeter/ifmeter.h"
#include "ifmeter/tests/Netns.h"
#include "measure/TrafficSampler.h"
#include "netwatch/AdapterSelection.h"
#include "netwatch/NetworkWatch.h"
#include "netwatch/StatsLibrary.h"

namespace {

using namespace std::chrono;

const uint8_t kPeerMac[6] = {0x02, 0, 0, 0, 0, 0x0b};
constexpr auto kCoalesce = milliseconds(200);

class FollowTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string why = TNetnsSandbox::Unavailable();
    if (!why.empty()) GTEST_SKIP() << "no network namespaces here: " << why;
    FSandbox = std::make_unique<TNetnsSandbox>();
    ASSERT_EQ(FSandbox->Error(), "");
    FSampler.SetMaxTransfer(0, 0, 0);
  }
  void TearDown() override {
    FWatch.reset();
    Ifmeter_Finalize();
    Ifmeter_SetIndex(0);
    FSandbox.reset();
  }

  void AddVeth(const std::string& name, const std::string& peer) {
    ASSERT_TRUE(TNetnsSandbox::Run("ip link add " + name + " type veth peer name " + peer +
                                   " netns " + std::to_string(FSandbox->PeerPid())));
    ASSERT_TRUE(TNetnsSandbox::Run("ip link set " + name + " up"));
    ASSERT_EQ(FSandbox->InPeer([&] {
      return TNetnsSandbox::Run("ip link set " + peer + " up") ? "ok" : "failed";
    }),
              "ok");
    ASSERT_TRUE(WaitUntilCarried(name.c_str()));
  }

  // The watch is made after the links it starts with, in our namespace.
  void StartWatch() {
    FWatch = std::make_unique<TNetworkWatch>();
    ASSERT_GE(FWatch->Fd(), 0) << FWatch->Error();
    FWatch->Drain();
  }

  // Waits for the watch to report a change, as the event loop would.
  bool Changed(milliseconds timeout) {
    pollfd fd{FWatch->Fd(), POLLIN, 0};
    const auto until = steady_clock::now() + timeout;
    for (;;) {
      const auto left = duration_cast<milliseconds>(until - steady_clock::now());
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      if (FWatch->Drain()) return true;
    }
  }

  // What the program does on a change: wait out the burst, rebuild, select,
  // and take the next sample as a fresh baseline if another interface is
  // selected now.
  void FollowChange() {
    ASSERT_TRUE(Changed(seconds(2))) << "no change reported";
    std::this_thread::sleep_for(kCoalesce);
    FWatch->Drain();
    if (!FSelection.Refresh()) FSampler.Restart();
  }

  // One timer tick of exactly a second.
  TTrafficSample Tick() {
    FNow += seconds(1);
    return FSampler.TakeSample(FSelection.Index());
  }

  // The name of the interface a selection reads.
  std::string Selected(const TAdapterSelection& selection) const {
    return StatsLibrary::Describe(selection.Index()).Name;
  }
  std::string Selected() const { return Selected(FSelection); }

  // The kernel's own count of bytes sent, from this namespace's sysfs.
  int64_t KernelTxBytes(const std::string& name) {
    std::ifstream in("/sys/class/net/" + name + "/statistics/tx_bytes");
    int64_t bytes = -1;
    in >> bytes;
    return bytes;
  }

  std::unique_ptr<TNetnsSandbox> FSandbox;
  std::unique_ptr<TNetworkWatch> FWatch;
  TAdapterSelection FSelection;
  nanoseconds FNow{0};
  TTrafficSampler FSampler{[this] { return FNow; }};
};

TEST_F(FollowTest, MovedDefaultRouteIsFollowedWithTheKernelsCounts) {
  AddVeth("v1", "p1");
  AddVeth("v2", "p2");
  ASSERT_TRUE(
      TNetnsSandbox::Run("ip addr add 10.1.0.1/24 dev v1 && ip addr add 10.2.0.1/24 dev v2 && "
                         "ip route add default via 10.1.0.2 dev v1"));
  StartWatch();
  FSelection.Choose(0, "");
  FSelection.Refresh();
  EXPECT_EQ("v1", Selected());
  Tick();
  ASSERT_TRUE(SendFrame("v2", kPeerMac, 800));  // traffic on the link not yet watched
  EXPECT_EQ(0, Tick().RateOut);

  ASSERT_TRUE(TNetnsSandbox::Run("ip route replace default via 10.2.0.2 dev v2"));
  const auto moved = steady_clock::now();
  FollowChange();
  EXPECT_EQ("v2", Selected());
  // Followed within the coalescing window and a tick.
  EXPECT_LT(steady_clock::now() - moved, seconds(1));
  const TTrafficSample first = Tick();
  EXPECT_EQ(0, first.RateOut) << "no spike at the switch";
  EXPECT_EQ(0, first.RateIn);

  const int64_t kernelBefore = KernelTxBytes("v2");
  ASSERT_TRUE(SendFrame("v2", kPeerMac, 1000));
  ASSERT_TRUE(SendFrame("v2", kPeerMac, 234));
  const TTrafficSample s = Tick();
  EXPECT_EQ(1234, s.RateOut);
  EXPECT_EQ(0, s.RateIn);
  if (FSandbox->HasOwnSysfs()) {
    EXPECT_EQ(KernelTxBytes("v2") - kernelBefore, s.RateOut);
  }

  // Traffic alone wakes nobody: the watch stays silent.
  ASSERT_TRUE(SendFrame("v2", kPeerMac, 1000));
  EXPECT_FALSE(Changed(milliseconds(300)));
}

TEST_F(FollowTest, RecreatedLinkIsReadAgainWithoutASpike) {
  AddVeth("v1", "p1");
  StartWatch();
  FSelection.Choose(0, "v1");
  FSelection.Refresh();
  Tick();
  ASSERT_TRUE(SendFrame("v1", kPeerMac, 300));
  EXPECT_EQ(300, Tick().RateOut);

  ASSERT_TRUE(TNetnsSandbox::Run("ip link del v1"));
  FollowChange();
  EXPECT_EQ(-1, FSelection.Index());
  const TTrafficSample absent = Tick();
  EXPECT_EQ(0, absent.RateTotal);
  EXPECT_EQ(TActivity::Idle, absent.Activity);

  // Back under the same name, with more traffic than the old one ever had
  // before the meter sees it: that is no rate.
  AddVeth("v1", "p1b");
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(SendFrame("v1", kPeerMac, 1000));
  FollowChange();
  EXPECT_EQ("v1", Selected());
  EXPECT_EQ(0, Tick().RateOut);
  ASSERT_TRUE(SendFrame("v1", kPeerMac, 400));
  EXPECT_EQ(400, Tick().RateOut);

  // Gone and back within one coalescing window: still no spike.
  ASSERT_TRUE(TNetnsSandbox::Run("ip link del v1"));
  AddVeth("v1", "p1c");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(SendFrame("v1", kPeerMac, 1000));
  FollowChange();
  EXPECT_EQ(0, Tick().RateOut);
  ASSERT_TRUE(SendFrame("v1", kPeerMac, 500));
  EXPECT_EQ(500, Tick().RateOut);
}

// Changes that do not concern the watched link cost it nothing: links come
// and go and the default route flaps between two gateways on the watched
// link, tick after tick, and every tick counts what was sent, which adds up
// to the kernel's own count.
TEST_F(FollowTest, UnrelatedChurnLosesNoTick) {
  AddVeth("v1", "p1");
  ASSERT_TRUE(
      TNetnsSandbox::Run("ip addr add 10.1.0.1/24 dev v1 && ip route add default via 10.1.0.2"));
  StartWatch();
  FSelection.Choose(0, "");
  FSelection.Refresh();
  ASSERT_EQ("v1", Selected());
  Tick();
  const int64_t kernelBefore = KernelTxBytes("v1");
  int64_t sent = 0;
  int64_t counted = 0;
  for (int i = 0; i < 8; ++i) {
    const int64_t bytes = 600 + 10 * i;
    ASSERT_TRUE(SendFrame("v1", kPeerMac, static_cast<size_t>(bytes)));
    sent += bytes;
    const std::string other = "u" + std::to_string(i);
    std::string churn = "ip route replace default via 10.1.0." + std::to_string(2 + i % 2);
    churn += " && ip link add " + other + " type veth peer name " + other + "p";
    if (i > 0) churn += " && ip link del u" + std::to_string(i - 1);
    ASSERT_TRUE(TNetnsSandbox::Run(churn));
    FollowChange();
    ASSERT_EQ("v1", Selected());
    const TTrafficSample s = Tick();
    EXPECT_EQ(bytes, s.RateOut) << "tick " << i;
    counted += FSampler.LastDelta().Out;
  }
  EXPECT_EQ(sent, counted);
  if (FSandbox->HasOwnSysfs()) {
    EXPECT_EQ(KernelTxBytes("v1") - kernelBefore, counted);
  }
}

TEST_F(FollowTest, LinkChosenByNameStaysWatchedWhenTheOrderChangesAndAcrossARestart) {
  AddVeth("v1", "p1");
  AddVeth("v2", "p2");
  ASSERT_TRUE(
      TNetnsSandbox::Run("ip addr add 10.1.0.1/24 dev v1 && ip addr add 10.2.0.1/24 dev v2 && "
                         "ip route add default via 10.1.0.2 dev v1"));
  StartWatch();
  Ifmeter_Initialize();
  // The user picks v2, listed second.
  const std::vector<std::string> names = StatsLibrary::Names();
  ASSERT_EQ("v2", names.at(1));
  FSelection.Choose(1, "v2");
  FSelection.Select();
  Tick();

  ASSERT_TRUE(TNetnsSandbox::Run("ip route replace default via 10.2.0.2 dev v2"));
  FollowChange();
  EXPECT_EQ(0, FSelection.Index());
  EXPECT_EQ("v2", Selected());
  Tick();
  ASSERT_TRUE(SendFrame("v2", kPeerMac, 600));
  EXPECT_EQ(600, Tick().RateOut);

  // Saved at exit; at the next start the default route is back on v1.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("zindrel-follow-" + std::to_string(getpid()) + ".ini"))
                               .string();
  TSettings saved;
  saved.Adapter = FSelection.Adapter();
  saved.AdapterName = FSelection.Name();
  SaveSettings(path, saved);
  Ifmeter_Finalize();
  ASSERT_TRUE(TNetnsSandbox::Run("ip route replace default via 10.1.0.2 dev v1"));
  Ifmeter_Initialize();
  const TSettings loaded = LoadSettings(path, [](const TSettings&) { return 0; });
  std::filesystem::remove(path);
  TAdapterSelection restarted;
  restarted.Choose(loaded.Adapter, loaded.AdapterName);
  restarted.Select();
  EXPECT_EQ(1, restarted.Index());
  EXPECT_EQ("v2", Selected(restarted));
}

// What was selected or listed last by anyone (a preview, a rebuilt list)
// changes neither the full scale a first run takes from the interface its
// settings name nor the counters the meter reads.
TEST_F(FollowTest, TheChosenLinkIsReadAndScaledWhateverWasSelectedOrRebuiltBefore) {
  // b2 (a bridge without ports: no speed) is made first; v1 (a veth)
  // takes the default route and so the first place. Without multicast
  // snooping the bridge sends no reports of its own into the ticks.
  ASSERT_TRUE(
      TNetnsSandbox::Run("ip link add b2 type bridge mcast_snooping 0 && ip link set b2 up"));
  ASSERT_TRUE(WaitUntilCarried("b2"));
  AddVeth("v1", "p1");
  ASSERT_TRUE(
      TNetnsSandbox::Run("ip addr add 10.1.0.1/24 dev v1 && "
                         "ip route add default via 10.1.0.2 dev v1"));
  StatsLibrary::Open();
  ASSERT_EQ("v1", StatsLibrary::Names().at(0));
  ASSERT_EQ("b2", StatsLibrary::Names().at(1));
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("zindrel-choice-" + std::to_string(getpid()) + ".ini"))
                               .string();
  const auto firstRunScale = [&](const std::string& name, std::int32_t selectedBefore) {
    std::ofstream(path) << "[Main]\nAdapterName=" << name << "\n";
    Ifmeter_SetIndex(selectedBefore);
    return LoadSettings(path,
                        [](const TSettings& chosen) {
                          return TAdapterSelection::SpeedOf(chosen.Adapter, chosen.AdapterName);
                        })
        .MaxTransferTotal;
  };
  EXPECT_EQ(0, firstRunScale("b2", 0));  // automatic, though v1 was selected
  EXPECT_EQ(StatsLibrary::Describe(0).Speed / 8, firstRunScale("v1", 1));
  std::filesystem::remove(path);

  FSelection.Choose(1, "b2");
  FSelection.Select();
  Tick();
  // The options dialog shows v1, then rebuilds the list after the default
  // route went: b2 is listed first now.
  EXPECT_EQ("v1", StatsLibrary::Describe(0).Name);
  ASSERT_TRUE(TNetnsSandbox::Run("ip route del default"));
  StatsLibrary::Reload();
  ASSERT_EQ("b2", StatsLibrary::Names().at(0));
  EXPECT_FALSE(FSelection.Current());
  EXPECT_TRUE(FSelection.Select());  // the very same link: its counting goes on
  EXPECT_EQ(0, FSelection.Index());
  ASSERT_TRUE(SendFrame("b2", kPeerMac, 700));
  EXPECT_EQ(700, Tick().RateOut);
}

}  // namespace
