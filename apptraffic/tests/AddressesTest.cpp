// SPDX-License-Identifier: MIT
// Which interface a socket's traffic travels over, decided by addresses.
#include "apptraffic/Addresses.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_addr.h>

#include "ifmeter/tests/NetlinkFixtures.h"

namespace {

// Tries IPv4 first and takes the text for IPv6 only when that fails. An IPv4 address fills the
// first 4 bytes and leaves the rest zero, as in TTcpSocket. Text that is neither fails the test
// but does not stop it.
std::array<std::uint8_t, 16> Ip(const char* text, bool& v4) {
  std::array<std::uint8_t, 16> bytes{};
  v4 = inet_pton(AF_INET, text, bytes.data()) == 1;
  if (!v4) {
    EXPECT_EQ(inet_pton(AF_INET6, text, bytes.data()), 1) << text;
  }
  return bytes;
}

// An address as the kernel's dump would list it, held by the interface with this index.
TAddress Address(std::int32_t index, const char* text) {
  TAddress a;
  a.Index = index;
  a.Bytes = Ip(text, a.V4);
  return a;
}

// Both calls set V4 and the second one wins, so local and remote must be of the same family.
// boundTo is an interface index, and 0 leaves the socket unbound.
TTcpSocket Tcp(const char* local, const char* remote, std::uint32_t boundTo = 0) {
  TTcpSocket s;
  s.Local = Ip(local, s.V4);
  s.Remote = Ip(remote, s.V4);
  s.Interface = boundTo;
  return s;
}

TEST(Addresses, ASocketCountsOnTheInterfaceThatHoldsItsAddress) {
  const std::vector<TLinkName> links = {
      {1, "lo", true}, {2, "eth0", false}, {3, "wlan0", false}, {4, "tun0", false}};
  // fe80::1 is held by both eth0 and wlan0, so the address alone cannot decide; the rows that use
  // it tell the two apart by the index the socket is scoped to.
  const std::vector<TAddress> addresses = {Address(1, "127.0.0.1"),   Address(1, "::1"),
                                           Address(2, "192.168.1.5"), Address(2, "2001:db8::5"),
                                           Address(2, "fe80::1"),     Address(3, "10.0.0.7"),
                                           Address(4, "172.16.0.2"),  Address(3, "fe80::1")};
  const struct {
    const char* Why;
    TTcpSocket Socket;
    std::vector<std::string> Watched;
    bool Counted;
  } rows[] = {
      {"on the watched card's address", Tcp("192.168.1.5", "203.0.113.9"), {"eth0"}, true},
      {"its IPv6 address", Tcp("2001:db8::5", "2001:db8:1::9"), {"eth0"}, true},
      {"on another card's address", Tcp("10.0.0.7", "203.0.113.9"), {"eth0"}, false},
      {"one of several watched", Tcp("10.0.0.7", "203.0.113.9"), {"eth0", "wlan0"}, true},
      {"through the VPN: not on the card", Tcp("172.16.0.2", "203.0.113.9"), {"eth0"}, false},
      {"an address no interface holds", Tcp("192.168.9.9", "203.0.113.9"), {"eth0"}, false},
      {"loopback stays on lo", Tcp("127.0.0.1", "127.0.0.1"), {"lo"}, true},
      {"all of 127/8 is loopback", Tcp("127.0.0.53", "127.0.0.1"), {"lo"}, true},
      {"and not on the card", Tcp("127.0.0.1", "127.0.0.1"), {"eth0"}, false},
      {"IPv6 loopback", Tcp("::1", "::1"), {"lo"}, true},
      {"to one's own card address: over lo", Tcp("192.168.1.5", "192.168.1.5"), {"lo"}, true},
      {"to one's own card address: not on the card",
       Tcp("192.168.1.5", "192.168.1.5"),
       {"eth0"},
       false},
      {"link-local, scoped to the card", Tcp("fe80::1", "fe80::9", 2), {"eth0"}, true},
      {"the same link-local address scoped to the other",
       Tcp("fe80::1", "fe80::9", 3),
       {"eth0"},
       false},
      {"bound to a device whatever its address", Tcp("10.0.0.7", "203.0.113.9", 2), {"eth0"}, true},
      {"nothing watched", Tcp("192.168.1.5", "203.0.113.9"), {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Why);
    // A new map for each row, so that no watched name carries over from the row before.
    TInterfaceMap map;
    map.Set(addresses, links, row.Watched);
    EXPECT_EQ(map.Watched(row.Socket), row.Counted);
  }
}

TEST(Addresses, APointToPointLinksLocalAddressIsItsOwn) {
  using namespace netlink_fixtures;
  ifaddrmsg info{};
  info.ifa_family = AF_INET;
  info.ifa_index = 4;
  const TBytes local = {10, 8, 0, 2}, peer = {10, 8, 0, 1};
  const TBytes message =
      Message(RTM_NEWADDR, NLM_F_MULTI, 1,
              Join({Bytes(info), Attribute(IFA_ADDRESS, peer), Attribute(IFA_LOCAL, local)}));
  ifmeter::TMessage parsed{};
  // ASSERT rather than EXPECT, since the checks below read what this call fills in.
  ASSERT_TRUE(ifmeter::FindReply(message.data(), message.size(), 1, parsed));
  TAddress address;
  ASSERT_TRUE(ParseAddressMessage(parsed, address));
  EXPECT_EQ(address.Index, 4);
  EXPECT_TRUE(address.V4);
  EXPECT_EQ(address.Bytes, (std::array<std::uint8_t, 16>{10, 8, 0, 2}));

  // Without IFA_LOCAL (IPv6) the address is the one.
  info.ifa_family = AF_INET6;
  // Sixteen equal bytes: address still holds the IPv4 result, whose last byte was 0, so reading
  // 0x20 there shows that the whole length was copied and V4 was set back.
  const TBytes v6(16, 0x20);
  const TBytes only =
      Message(RTM_NEWADDR, NLM_F_MULTI, 1, Join({Bytes(info), Attribute(IFA_ADDRESS, v6)}));
  ASSERT_TRUE(ifmeter::FindReply(only.data(), only.size(), 1, parsed));
  ASSERT_TRUE(ParseAddressMessage(parsed, address));
  EXPECT_FALSE(address.V4);
  EXPECT_EQ(address.Bytes[15], 0x20);
  // A short address is no address.
  const TBytes cut = Message(RTM_NEWADDR, NLM_F_MULTI, 1,
                             Join({Bytes(info), Attribute(IFA_ADDRESS, {1, 2, 3, 4})}));
  // The message itself is still found; it is the parser that must refuse it. Four bytes would do
  // for IPv4, but info still says AF_INET6, so the length has to be judged by the family.
  ASSERT_TRUE(ifmeter::FindReply(cut.data(), cut.size(), 1, parsed));
  EXPECT_FALSE(ParseAddressMessage(parsed, address));
}

}  // namespace
