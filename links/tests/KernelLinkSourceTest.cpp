// SPDX-License-Identifier: MIT
// The kernel link source against the real kernel, in a network namespace of
// its own: kinds, relations and counters as the kernel and sysfs state them.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ifmeter/tests/Netns.h"
#include "links/Links.h"

namespace {

const TLink* Find(const std::vector<TLink>& links, const std::string& name) {
  const auto it =
      std::find_if(links.begin(), links.end(), [&](const TLink& l) { return l.Name == name; });
  return it == links.end() ? nullptr : &*it;
}

std::uint64_t SysfsCounter(const std::string& name, const char* counter) {
  std::ifstream in("/sys/class/net/" + name + "/statistics/" + counter);
  std::uint64_t value = 0;
  in >> value;
  return value;
}

// The bytes a link has sent and received, as the source reads them now;
// {0, 0} when it cannot read them.
std::pair<std::uint64_t, std::uint64_t> Counters(ILinkSource& source, const std::string& name) {
  std::vector<TLink> links;
  if (!source.Read(links)) return {0, 0};
  const TLink* link = Find(links, name);
  return link == nullptr ? std::pair<std::uint64_t, std::uint64_t>{0, 0}
                         : std::pair{link->Sent, link->Received};
}

class KernelLinkSource : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = TNetnsSandbox::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    FSandbox = std::make_unique<TNetnsSandbox>();
    ASSERT_EQ(FSandbox->Error(), "");
  }
  std::unique_ptr<TNetnsSandbox> FSandbox;
};

TEST_F(KernelLinkSource, ReadsKindsRelationsAndCountersOfEveryLink) {
  // A veth pair (the card's stand-in: this kernel has no device-backed test
  // interface) as a bridge's port, a macvlan on its peer, and an ifb. The
  // bridge stays down: up, it sends frames of its own through its port.
  ASSERT_TRUE(TNetnsSandbox::Run(
      "ip link add vcard type veth peer name vpeer && ip link add br0 type bridge && "
      "ip link set vcard master br0 && ip link add link vpeer name mv0 type macvlan && "
      "ip link add ifb5 type ifb && ip link set vcard up && ip link set vpeer up"));
  auto source = MakeKernelLinkSource();
  ASSERT_TRUE(WaitUntilCarried("vcard"));
  const std::uint64_t sentBefore = Counters(*source, "vcard").first;
  const std::uint64_t receivedBefore = Counters(*source, "vpeer").second;
  const uint8_t anywhere[6] = {0x02, 0, 0, 0, 0, 0x09};
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(SendFrame("vcard", anywhere, 1000));

  std::vector<TLink> links;
  ASSERT_TRUE(source->Read(links));
  ASSERT_TRUE(std::is_sorted(links.begin(), links.end(),
                             [](const TLink& a, const TLink& b) { return a.Index < b.Index; }));
  const TLink* lo = Find(links, "lo");
  const TLink* card = Find(links, "vcard");
  const TLink* peer = Find(links, "vpeer");
  const TLink* bridge = Find(links, "br0");
  const TLink* macvlan = Find(links, "mv0");
  const TLink* ifb = Find(links, "ifb5");
  ASSERT_TRUE(lo && card && peer && bridge && macvlan && ifb);
  EXPECT_EQ(links.size(), 6u);
  EXPECT_TRUE(lo->Loopback);
  EXPECT_FALSE(card->Loopback);
  EXPECT_EQ(card->Kind, "veth");
  EXPECT_EQ(card->Master, bridge->Index);
  EXPECT_EQ(card->Link, peer->Index);
  EXPECT_EQ(bridge->Kind, "bridge");
  EXPECT_EQ(macvlan->Kind, "macvlan");
  EXPECT_EQ(macvlan->Link, peer->Index);
  EXPECT_EQ(ifb->Kind, "ifb");
  EXPECT_NE(card->Address, (std::array<std::uint8_t, 6>{}));

  // The counters are the kernel's (nothing else moves here: no IPv6).
  EXPECT_EQ(card->Sent, sentBefore + 5000u);
  EXPECT_EQ(peer->Received, receivedBefore + 5000u);
  if (FSandbox->HasOwnSysfs()) {
    EXPECT_EQ(card->Sent, SysfsCounter("vcard", "tx_bytes"));
    EXPECT_EQ(peer->Received, SysfsCounter("vpeer", "rx_bytes"));
    // None of them is device-backed.
    const TSysfsNet sysfs;
    for (const TLinkVerdict& v : ClassifyLinks(links, sysfs)) EXPECT_FALSE(v.Physical) << v.Rule;
  }

  // The same socket, again: the counters moved on.
  ASSERT_TRUE(SendFrame("vcard", anywhere, 500));
  ASSERT_TRUE(source->Read(links));
  card = Find(links, "vcard");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Sent, sentBefore + 5500u);
}

// Thousands of links span many datagrams; each is read once.
TEST_F(KernelLinkSource, ReadsAListSpanningManyDatagrams) {
  ASSERT_TRUE(TNetnsSandbox::Run(
      "for i in $(seq 0 399); do echo link add ifb$i type ifb; done | ip -batch -"));
  std::vector<TLink> links;
  ASSERT_TRUE(MakeKernelLinkSource()->Read(links));
  EXPECT_EQ(links.size(), 401u);
  EXPECT_TRUE(std::adjacent_find(links.begin(), links.end(), [](const TLink& a, const TLink& b) {
                return a.Index == b.Index;
              }) == links.end());
}

// A few links asked for by index, among many more (more than one batch of
// requests): each one's own counters and name, in the order asked, and a
// link deleted since is left out. The scripted sources' way (read all, keep
// those) must agree.
TEST_F(KernelLinkSource, ReadsTheLinksAskedForAloneExactly) {
  ASSERT_TRUE(TNetnsSandbox::Run(
      "for i in $(seq 0 59); do echo link add ifb$i type ifb; done | ip -batch - && "
      "ip link add va type veth peer name vb && ip link set va up && ip link set vb up"));
  ASSERT_TRUE(WaitUntilCarried("va"));
  auto source = MakeKernelLinkSource();
  std::vector<TLink> all;
  ASSERT_TRUE(source->Read(all));
  std::vector<std::int32_t> asked;
  for (const char* name : {"vb", "ifb7", "va"}) asked.push_back(Find(all, name)->Index);
  for (const TLink& link : all)
    if (link.Name.rfind("ifb", 0) == 0 && link.Name != "ifb7") asked.push_back(link.Index);
  ASSERT_GT(asked.size(), 32u);

  std::vector<TLink> some;
  ASSERT_TRUE(source->ReadSome(asked, some));
  const std::uint64_t sentBefore = some[2].Sent, receivedBefore = some[0].Received;
  const uint8_t anywhere[6] = {0x02, 0, 0, 0, 0, 0x09};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(SendFrame("va", anywhere, 700));
  ASSERT_TRUE(TNetnsSandbox::Run("ip link del ifb7"));

  ASSERT_TRUE(source->ReadSome(asked, some));
  ASSERT_EQ(some.size(), asked.size() - 1);
  EXPECT_EQ(some[0].Name, "vb");
  EXPECT_EQ(some[0].Index, asked[0]);
  EXPECT_EQ(some[1].Name, "va");
  EXPECT_EQ(some[1].Sent, sentBefore + 2100u);
  EXPECT_EQ(some[0].Received, receivedBefore + 2100u);
  EXPECT_EQ(Find(some, "ifb7"), nullptr);

  // The base class's way, over a full dump, gives the same.
  class TDumpOnly final : public ILinkSource {
   public:
    explicit TDumpOnly(ILinkSource& kernel) : FKernel(kernel) {}
    bool Read(std::vector<TLink>& links) override { return FKernel.Read(links); }

   private:
    ILinkSource& FKernel;
  } dumpOnly(*source);
  std::vector<TLink> filtered;
  ASSERT_TRUE(dumpOnly.ReadSome(asked, filtered));
  ASSERT_EQ(filtered.size(), some.size());
  for (std::size_t i = 0; i < some.size(); ++i) {
    EXPECT_EQ(filtered[i].Index, some[i].Index);
    EXPECT_EQ(filtered[i].Name, some[i].Name);
    EXPECT_EQ(filtered[i].Sent, some[i].Sent);
    EXPECT_EQ(filtered[i].Received, some[i].Received);
  }
}

// Deletions are heard with the link's final counters; the link's other
// changes do not wake the reader; each watch has its own socket beside the
// source's dumps.
TEST_F(KernelLinkSource, HearsDeletedLinksWithTheirFinalCounters) {
  ASSERT_TRUE(
      TNetnsSandbox::Run("ip link add vdel type veth peer name vdelp && ip link set vdel up && "
                         "ip link set vdelp up && ip link add ifb6 type ifb"));
  auto source = MakeKernelLinkSource();
  const auto watch = source->WatchDeletions();
  ASSERT_TRUE(watch);
  ASSERT_TRUE(WaitUntilCarried("vdel"));
  const std::uint8_t anywhere[6] = {0x02, 0, 0, 0, 0, 0x09};
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(SendFrame("vdel", anywhere, 1000));
  std::vector<TLink> links;
  ASSERT_TRUE(source->Read(links));
  const TLink before = *Find(links, "vdel");

  const auto readable = [&](int ms) {
    pollfd p{watch->Fd(), POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
  };
  ASSERT_TRUE(TNetnsSandbox::Run("ip link set ifb6 up && ip link set vdelp down"));
  EXPECT_FALSE(readable(200)) << "a link's change woke the reader";
  ASSERT_TRUE(TNetnsSandbox::Run("ip link del vdel"));
  ASSERT_TRUE(readable(5000));
  std::vector<TLink> deleted;
  watch->Take(deleted);
  ASSERT_EQ(deleted.size(), 2u) << "a veth goes with its peer";
  const TLink* gone = Find(deleted, "vdel");
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->Index, before.Index);
  EXPECT_EQ(gone->Address, before.Address);
  EXPECT_EQ(gone->Sent, before.Sent);
  EXPECT_NE(Find(deleted, "vdelp"), nullptr);
  watch->Take(deleted);
  EXPECT_TRUE(deleted.empty());
}

}  // namespace
