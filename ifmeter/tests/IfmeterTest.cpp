// SPDX-License-Identifier: MIT
// The real library against the kernel: interfaces made by the test in
// network namespaces of its own, and the readers' rules for bad indices.
#include <gtest/gtest.h>
#include <net/if.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "ifmeter/ifmeter.h"
#include "ifmeter/tests/Netns.h"

namespace {

const uint8_t kMacA[6] = {0x02, 0, 0, 0, 0, 0x0a};
const uint8_t kMacB[6] = {0x02, 0, 0, 0, 0, 0x0b};
const uint8_t kZeros[6] = {};

struct TCounters {
  int64_t In = 0, Out = 0;
};

std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  for (int32_t i = 0; i < Ifmeter_Num(); ++i) {
    Ifmeter_SetIndex(i);
    names.emplace_back(Ifmeter_GetName());
  }
  return names;
}

int32_t IndexOf(const std::string& name) {
  const std::vector<std::string> names = ListedNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int32_t>(i);
  return -1;
}

TCounters Read() {
  Ifmeter_Update();
  return {Ifmeter_GetInOctets64(), Ifmeter_GetOutOctets64()};
}

// Every reader of the selected interface gives nothing.
void ExpectNothingSelected() {
  Ifmeter_Update();
  EXPECT_STREQ(Ifmeter_GetName(), "");
  EXPECT_EQ(std::memcmp(Ifmeter_GetAddress(), kZeros, 6), 0);
  EXPECT_EQ(Ifmeter_GetSpeed(), 0);
  EXPECT_EQ(Ifmeter_GetMTU(), 0);
  EXPECT_EQ(Ifmeter_GetInOctets(), 0);
  EXPECT_EQ(Ifmeter_GetOutOctets(), 0);
  EXPECT_EQ(Ifmeter_GetInOctets64(), 0);
  EXPECT_EQ(Ifmeter_GetOutOctets64(), 0);
}

class NetnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = TNetnsSandbox::Unavailable();
    if (!why.empty()) GTEST_SKIP() << "no network namespaces here: " << why;
    FSandbox = std::make_unique<TNetnsSandbox>();
    ASSERT_EQ(FSandbox->Error(), "");
  }
  void TearDown() override {
    Ifmeter_Finalize();
    Ifmeter_SetIndex(0);
    FSandbox.reset();
  }

  // A veth pair: `name` here, `peer` in the peer namespace, both up.
  void AddVeth(const std::string& name, const std::string& peer, const std::string& options = "",
               const std::string& peerOptions = "") {
    ASSERT_TRUE(TNetnsSandbox::Run("ip link add " + name + " " + options + " type veth peer name " +
                                   peer + " " + peerOptions + " netns " +
                                   std::to_string(FSandbox->PeerPid())));
    ASSERT_TRUE(TNetnsSandbox::Run("ip link set " + name + " up"));
    ASSERT_EQ(FSandbox->InPeer([&] {
      return TNetnsSandbox::Run("ip link set " + peer + " up") ? "ok" : "failed";
    }),
              "ok");
    ASSERT_TRUE(WaitUntilCarried(name.c_str()));
  }

  // The library's counters of `name` in the peer namespace, from a fresh list.
  TCounters PeerCounters(const std::string& name) {
    const std::string text = FSandbox->InPeer([&] {
      Ifmeter_Finalize();
      Ifmeter_Initialize();
      Ifmeter_SetIndex(IndexOf(name));
      const TCounters c = Read();
      return std::to_string(c.In) + " " + std::to_string(c.Out);
    });
    TCounters counters;
    EXPECT_EQ(std::sscanf(text.c_str(), "%ld %ld", &counters.In, &counters.Out), 2) << text;
    return counters;
  }

  std::unique_ptr<TNetnsSandbox> FSandbox;
};

TEST_F(NetnsTest, CountersMoveByExactlyTheBytesSentBothWays) {
  AddVeth("va", "vb", "address 02:00:00:00:00:0a", "address 02:00:00:00:00:0b");
  Ifmeter_Initialize();
  const int32_t index = IndexOf("va");
  ASSERT_GE(index, 0);
  Ifmeter_SetIndex(index);
  EXPECT_EQ(std::memcmp(Ifmeter_GetAddress(), kMacA, 6), 0);
  EXPECT_EQ(Ifmeter_GetMTU(), 1500);
  const TCounters here = Read();
  const TCounters peer = PeerCounters("vb");

  ASSERT_TRUE(SendFrame("va", kMacB, 200));
  ASSERT_TRUE(SendFrame("va", kMacB, 1000));
  ASSERT_EQ(FSandbox->InPeer([] { return SendFrame("vb", kMacA, 333) ? "ok" : "failed"; }), "ok");

  const TCounters hereAfter = Read();
  EXPECT_EQ(hereAfter.Out - here.Out, 1200);
  EXPECT_EQ(hereAfter.In - here.In, 333);
  const TCounters peerAfter = PeerCounters("vb");
  EXPECT_EQ(peerAfter.In - peer.In, 1200);
  EXPECT_EQ(peerAfter.Out - peer.Out, 333);
  // The 32-bit readers are the low halves of the same counters.
  EXPECT_EQ(Ifmeter_GetInOctets(), static_cast<int32_t>(static_cast<uint32_t>(hereAfter.In)));
  EXPECT_EQ(Ifmeter_GetOutOctets(), static_cast<int32_t>(static_cast<uint32_t>(hereAfter.Out)));
}

TEST_F(NetnsTest, DefaultRouteInterfacesComeFirstAndLoopbackLast) {
  AddVeth("v1", "p1");
  AddVeth("v2", "p2");
  AddVeth("v3", "p3");
  ASSERT_TRUE(TNetnsSandbox::Run("echo 0 > /proc/sys/net/ipv6/conf/v2/disable_ipv6"));
  ASSERT_TRUE(TNetnsSandbox::Run("echo 0 > /proc/sys/net/ipv6/conf/v3/disable_ipv6"));

  struct TCase {
    const char* Routes;  // set before the list is built
    std::vector<std::string> Expected;
  } cases[] = {
      {"true", {"v1", "v2", "v3", "lo"}},  // no default route: by ifindex
      {"ip route add default dev v3 && ip -6 route add default dev v2", {"v3", "v2", "v1", "lo"}},
      // The IPv6 route's interface is listed once when it is the IPv4 one too.
      {"ip -6 route del default dev v2 && ip -6 route add default dev v3",
       {"v3", "v1", "v2", "lo"}},
      // Only an IPv6 default route.
      {"ip route del default && ip -6 route del default && ip -6 route add default dev v2",
       {"v2", "v1", "v3", "lo"}},
      // Only the main table counts: a default route of another table (policy
      // routing, VPN split tunnels) does not reorder the list.
      {"ip route add default dev v3 table 100 && ip -6 route add default dev v3 table 100",
       {"v2", "v1", "v3", "lo"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Routes);
    ASSERT_TRUE(TNetnsSandbox::Run(c.Routes));
    Ifmeter_Finalize();
    Ifmeter_Initialize();
    EXPECT_EQ(ListedNames(), c.Expected);
  }
}

TEST_F(NetnsTest, VanishedInterfaceReadsZerosUntilRefreshAndOthersGoOn) {
  AddVeth("va", "vb", "address 02:00:00:00:00:0a");
  AddVeth("vc", "vd");
  Ifmeter_Initialize();
  const int32_t a = IndexOf("va");
  const int32_t c = IndexOf("vc");
  ASSERT_GE(a, 0);
  ASSERT_GE(c, 0);
  Ifmeter_SetIndex(a);
  ASSERT_TRUE(SendFrame("va", kMacB, 500));
  EXPECT_GE(Read().Out, 500);

  ASSERT_TRUE(TNetnsSandbox::Run("ip link del va"));
  AddVeth("ve", "pe");
  Ifmeter_SetIndex(a);
  ExpectNothingSelected();

  Ifmeter_SetIndex(c);
  const TCounters before = Read();
  ASSERT_TRUE(SendFrame("vc", kMacB, 100));
  EXPECT_EQ(Read().Out - before.Out, 100);
  EXPECT_STREQ(Ifmeter_GetName(), "vc");

  // Until the next refresh the list stays as it was built.
  Ifmeter_SetIndex(a);
  ExpectNothingSelected();
  EXPECT_EQ(IndexOf("ve"), -1);

  Ifmeter_Finalize();
  Ifmeter_Initialize();
  EXPECT_EQ(IndexOf("va"), -1);
  EXPECT_GE(IndexOf("ve"), 0);
  EXPECT_GE(IndexOf("vc"), 0);
}

TEST_F(NetnsTest, ReusedIndexOrNameIsNotTakenForTheListedInterface) {
  AddVeth("va", "vb");
  AddVeth("vc", "vd");
  Ifmeter_Initialize();
  const int32_t a = IndexOf("va");
  const int32_t c = IndexOf("vc");
  const unsigned vaIfindex = if_nametoindex("va");
  ASSERT_NE(vaIfindex, 0u);
  Ifmeter_SetIndex(a);
  Read();
  Ifmeter_SetIndex(c);
  Read();

  // va's ifindex handed to a new interface, and vc's name taken by a new one.
  ASSERT_TRUE(TNetnsSandbox::Run("ip link del va && ip link del vc"));
  AddVeth("vx", "vy", "index " + std::to_string(vaIfindex));
  AddVeth("vc", "vz");
  ASSERT_TRUE(SendFrame("vx", kMacB, 700));
  ASSERT_TRUE(SendFrame("vc", kMacB, 700));

  for (int32_t index : {a, c}) {
    SCOPED_TRACE(index);
    Ifmeter_SetIndex(index);
    ExpectNothingSelected();
  }
}

TEST_F(NetnsTest, SpeedIsWholeIn64BitsSaturatedIn32OrZeroWhenUnknown) {
  if (!FSandbox->HasOwnSysfs()) GTEST_SKIP() << "cannot mount a sysfs for the namespace";
  AddVeth("va", "vb");
  Ifmeter_Initialize();
  // A veth reports 10000 Mbit/s: more than 2^31-1 bits/s.
  Ifmeter_SetIndex(IndexOf("va"));
  EXPECT_EQ(Ifmeter_GetSpeed64(), 10'000'000'000);
  EXPECT_EQ(Ifmeter_GetSpeed(), INT32_MAX);
  // Loopback has no link speed (the kernel answers EINVAL).
  Ifmeter_SetIndex(IndexOf("lo"));
  EXPECT_EQ(Ifmeter_GetSpeed64(), 0);
  EXPECT_EQ(Ifmeter_GetSpeed(), 0);
}

TEST(IfmeterTest, BadIndicesAndCallsOutsideInitializeGiveNothing) {
  Ifmeter_Finalize();
  Ifmeter_SetIndex(0);
  {
    SCOPED_TRACE("before Initialize");
    EXPECT_EQ(Ifmeter_Num(), 0);
    ExpectNothingSelected();
  }
  Ifmeter_Initialize();
  const int32_t count = Ifmeter_Num();
  ASSERT_GE(count, 1);  // loopback at least
  for (int32_t index : {-1, count, count + 1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(index);
    Ifmeter_SetIndex(index);
    ExpectNothingSelected();
  }
  Ifmeter_SetIndex(0);
  Ifmeter_Update();
  EXPECT_STRNE(Ifmeter_GetName(), "");
  Ifmeter_Finalize();
  {
    SCOPED_TRACE("after Finalize");
    EXPECT_EQ(Ifmeter_Num(), 0);
    ExpectNothingSelected();
  }
}

TEST(IfmeterTest, LoopbackIsListedLast) {
  Ifmeter_Initialize();
  const std::vector<std::string> names = ListedNames();
  Ifmeter_Finalize();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "lo");
}

}  // namespace
