// SPDX-License-Identifier: MIT
// One interface's counters both ways the library can ask for them: the
// statistics alone (what a tick costs) and the whole link message (kernels
// without RTM_GETSTATS). Each must count exactly and must not take an
// interface that took over the index for the one that was listed.
#include <gtest/gtest.h>
#include <net/if.h>

#include <memory>
#include <string>
#include <vector>

#include "ifmeter/linux/Netlink.h"
#include "ifmeter/tests/Netns.h"

using namespace ifmeter;

namespace {

const uint8_t kPeerMac[6] = {0x02, 0, 0, 0, 0, 0x0b};

struct TWay {
  const char* Name;
  bool Stats;
};

class CounterRead : public ::testing::TestWithParam<TWay> {
 protected:
  void SetUp() override {
    const std::string why = TNetnsSandbox::Unavailable();
    if (!why.empty()) GTEST_SKIP() << "no network namespaces here: " << why;
    FSandbox = std::make_unique<TNetnsSandbox>();
    ASSERT_EQ(FSandbox->Error(), "");
    FNetlink = std::make_unique<TNetlink>();
    if (!GetParam().Stats) FNetlink->UseLinkRequests();
  }

  void AddVeth(const std::string& name, const std::string& peer, const std::string& options = "") {
    ASSERT_TRUE(TNetnsSandbox::Run("ip link add " + name + " " + options + " type veth peer name " +
                                   peer + " netns " + std::to_string(FSandbox->PeerPid())));
    ASSERT_TRUE(TNetnsSandbox::Run("ip link set " + name + " up"));
    ASSERT_EQ(FSandbox->InPeer([&] {
      return TNetnsSandbox::Run("ip link set " + peer + " up") ? "ok" : "failed";
    }),
              "ok");
    ASSERT_TRUE(WaitUntilCarried(name.c_str()));
  }

  TLinkInfo Listed(const std::string& name) {
    std::vector<TLinkInfo> links;
    EXPECT_TRUE(FNetlink->ListLinks(links));
    for (const TLinkInfo& link : links)
      if (link.Name == name) return link;
    ADD_FAILURE() << name << " is not listed";
    return {};
  }

  std::unique_ptr<TNetnsSandbox> FSandbox;
  std::unique_ptr<TNetlink> FNetlink;
};

TEST_P(CounterRead, CountsExactlyWhatWasSent) {
  AddVeth("va", "vb");
  const TLinkInfo link = Listed("va");
  TCounters before, after;
  ASSERT_EQ(FNetlink->ReadCounters(link, before), TReadResult::Ok);
  ASSERT_TRUE(SendFrame("va", kPeerMac, 600));
  ASSERT_TRUE(SendFrame("va", kPeerMac, 900));
  ASSERT_EQ(FNetlink->ReadCounters(link, after), TReadResult::Ok);
  EXPECT_EQ(after.Out - before.Out, 1500);
  EXPECT_EQ(after.In, before.In);
}

TEST_P(CounterRead, AnIndexGoneOrTakenOverReadsAsGone) {
  AddVeth("va", "vb");
  AddVeth("vc", "vd");
  const TLinkInfo a = Listed("va");
  const TLinkInfo c = Listed("vc");
  TCounters counters;
  ASSERT_EQ(FNetlink->ReadCounters(a, counters), TReadResult::Ok);
  // va's index handed to a new interface; vc gone without a successor.
  ASSERT_TRUE(TNetnsSandbox::Run("ip link del va && ip link del vc"));
  AddVeth("vx", "vy", "index " + std::to_string(a.Index));
  EXPECT_EQ(FNetlink->ReadCounters(a, counters), TReadResult::Gone);
  EXPECT_EQ(FNetlink->ReadCounters(c, counters), TReadResult::Gone);
}

INSTANTIATE_TEST_SUITE_P(Ways, CounterRead,
                         testing::Values(TWay{"StatisticsAlone", true},
                                         TWay{"WholeLinkMessage", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
