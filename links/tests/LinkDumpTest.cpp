// SPDX-License-Identifier: MIT
// The link dump's bytes: what a whole answer yields, and every way an
// answer can be unusable.
#include "links/LinkDump.h"

#include <gtest/gtest.h>
#include <linux/if_link.h>
#include <net/if.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "ifmeter/tests/NetlinkFixtures.h"

using namespace netlink_fixtures;

namespace {

// FeedAll builds its dumps with this request number, so a message carrying another one, such as
// kSeq - 1, answers a different request.
constexpr std::uint32_t kSeq = 7;

// What LinkMessage turns into one RTM_NEWLINK message. Left alone, it gives an interface that is
// up and has a name, an address and 64-bit counters. An empty Kind or Address, or a 0 in Link or
// Master, leaves that attribute out of the message altogether.
struct TLinkFixture {
  int Index = 2;
  std::string Name = "eth0";
  std::string Kind;
  std::int32_t Link = 0;
  std::int32_t Master = 0;
  unsigned Flags = IFF_UP;
  TBytes Address = {0x02, 0, 0, 0, 0, 0x01};
  std::uint64_t Received = 1000;
  std::uint64_t Sent = 2000;
  // Drop or cut attributes to make the faults.
  bool WithName = true;
  // The length the 64-bit counters are cut to, from the end; 0 leaves the attribute out.
  std::size_t Stats64Size = sizeof(rtnl_link_stats64);
  bool WithStats32 = false;
  // The bytes kept of the IFLA_LINK value, whose full size is 4; it matters only when Link is not
  // 0.
  std::size_t LinkSize = 4;
};

// The default fixture with what `change` sets.
template <typename F>
TLinkFixture With(F&& change) {
  TLinkFixture f;
  change(f);
  return f;
}

// Puts the fixed ifinfomsg first and the attributes after it, as rtnetlink lays a link out.
// NLM_F_MULTI is the default because a dump's answer is a series of messages closed by a DONE.
TBytes LinkMessage(const TLinkFixture& f, std::uint32_t seq = kSeq,
                   std::uint16_t flags = NLM_F_MULTI) {
  ifinfomsg info{};
  info.ifi_index = f.Index;
  info.ifi_flags = f.Flags;
  TBytes payload = Bytes(info);
  const auto add = [&](const TBytes& attribute) {
    payload.insert(payload.end(), attribute.begin(), attribute.end());
  };
  if (f.WithName) {
    TBytes name(f.Name.begin(), f.Name.end());
    // The kernel sends names with their terminating NUL, so the reader has to drop it for "eth0"
    // to compare equal.
    name.push_back('\0');
    add(Attribute(IFLA_IFNAME, name));
  }
  if (!f.Address.empty()) add(Attribute(IFLA_ADDRESS, f.Address));
  if (!f.Kind.empty()) {
    TBytes kind(f.Kind.begin(), f.Kind.end());
    kind.push_back('\0');
    // The kind is nested: IFLA_INFO_KIND is itself an attribute inside the value of IFLA_LINKINFO.
    add(Attribute(IFLA_LINKINFO, Attribute(IFLA_INFO_KIND, kind)));
  }
  if (f.Link != 0) {
    TBytes link = Bytes(f.Link);
    link.resize(f.LinkSize);
    add(Attribute(IFLA_LINK, link));
  }
  if (f.Master != 0) add(Attribute(IFLA_MASTER, Bytes(f.Master)));
  if (f.WithStats32) {
    rtnl_link_stats stats{};
    // The older structure has 32-bit counters, so only the low 32 bits of a fixture's value
    // survive here; 3000 passes unchanged.
    stats.rx_bytes = static_cast<std::uint32_t>(f.Received);
    stats.tx_bytes = static_cast<std::uint32_t>(f.Sent);
    add(Attribute(IFLA_STATS, Bytes(stats)));
  }
  if (f.Stats64Size > 0) {
    rtnl_link_stats64 stats{};
    stats.rx_bytes = f.Received;
    stats.tx_bytes = f.Sent;
    TBytes bytes = Bytes(stats);
    // The structure starts with four 8-byte fields: received packets, sent packets, received
    // bytes, sent bytes. The byte counters therefore sit at offsets 16 and 24, and a cut to 32
    // bytes keeps both while a cut to 24 loses the sent one.
    bytes.resize(f.Stats64Size);
    add(Attribute(IFLA_STATS64, bytes));
  }
  return Message(RTM_NEWLINK, flags, seq, payload);
}

struct TDatagram {
  TBytes Bytes;
  bool Truncated = false;
};

// Feeds the datagrams in order to one dump, which has to carry what it read from one to the next.
// Running out of datagrams before the dump is finished is allowed, and is what "no_end_yet" tests.
TLinkDump FeedAll(const std::vector<TDatagram>& datagrams) {
  TLinkDump dump(kSeq);
  for (const TDatagram& d : datagrams) {
    // Asked before each datagram, so whatever follows the end of an answer is not fed.
    if (dump.Finished()) break;
    dump.Feed(d.Bytes.data(), d.Bytes.size(), d.Truncated);
  }
  return dump;
}

std::vector<std::string> Names(TLinkDump& dump) {
  std::vector<std::string> names;
  for (const TLink& l : dump.Links()) names.push_back(l.Name);
  return names;
}

TEST(LinkDump, ReadsEveryFieldOfAWholeAnswerOverTwoDatagrams) {
  TLinkFixture lo = With([](TLinkFixture& f) {
    f.Index = 1;
    f.Name = "lo";
    f.Flags = IFF_UP | IFF_LOOPBACK;
    f.Address = {0, 0, 0, 0, 0, 0};
    f.Received = 5;
    f.Sent = 5;
  });
  TLinkFixture card = With([](TLinkFixture& f) {
    f.Index = 2;
    f.Name = "enp3s0";
    f.Master = 4;
    // This is 4294967297; a reader that kept only 32 bits would report 1.
    f.Received = 0x1'0000'0001;
    f.Sent = 77;
  });
  TLinkFixture vlan = With([](TLinkFixture& f) {
    f.Index = 3;
    f.Name = "enp3s0.10";
    f.Kind = "vlan";
    f.Link = 2;
  });
  TLinkFixture bond = With([](TLinkFixture& f) {
    f.Index = 4;
    f.Name = "bond0";
    f.Kind = "bond";
    // Without an address attribute the link is still listed, and its address is expected to read
    // as six zeros.
    f.Address = {};
  });
  TLinkDump dump = FeedAll({{Join({LinkMessage(lo), LinkMessage(card)})},
                            {Join({LinkMessage(vlan), LinkMessage(bond), Done(kSeq)})}});
  // These two checks are ASSERTs because the indexing below needs four links; a failure ends the
  // test here instead of reading past the list.
  ASSERT_TRUE(dump.Complete());
  ASSERT_EQ(dump.Links().size(), 4u);
  const TLink& l = dump.Links()[0];
  EXPECT_TRUE(l.Loopback);
  EXPECT_EQ(l.Name, "lo");
  const TLink& c = dump.Links()[1];
  EXPECT_EQ(c.Index, 2);
  EXPECT_FALSE(c.Loopback);
  EXPECT_EQ(c.Kind, "");
  EXPECT_EQ(c.Master, 4);
  EXPECT_EQ(c.Link, 0);
  EXPECT_EQ(c.Address, (std::array<std::uint8_t, 6>{0x02, 0, 0, 0, 0, 0x01}));
  EXPECT_EQ(c.Received, 0x1'0000'0001u);  // 64 bits, past 4 GiB
  EXPECT_EQ(c.Sent, 77u);
  const TLink& v = dump.Links()[2];
  EXPECT_EQ(v.Kind, "vlan");
  EXPECT_EQ(v.Link, 2);
  const TLink& b = dump.Links()[3];
  EXPECT_EQ(b.Kind, "bond");
  EXPECT_EQ(b.Address, (std::array<std::uint8_t, 6>{}));
}

// Each row: datagrams fed in order, whether the answer can be trusted, and
// the links it read.
struct TDumpCase {
  const char* Name;
  std::vector<TDatagram> Datagrams;
  bool Complete;
  std::vector<std::string> Links;
};

class LinkDumpCases : public ::testing::TestWithParam<TDumpCase> {};

// The links are compared even where the answer is not complete: those read before the fault stay
// listed, so a caller has to ask Complete() before relying on the list.
TEST_P(LinkDumpCases, TrustsOnlyAWholeAnswer) {
  const TDumpCase& c = GetParam();
  TLinkDump dump = FeedAll(c.Datagrams);
  EXPECT_EQ(dump.Complete(), c.Complete);
  EXPECT_EQ(Names(dump), c.Links);
}

const TLinkFixture kCard{};
// Its name differs from kCard's, so "wlan0" would turn up in the result if a message with a
// foreign sequence number were read.
const TLinkFixture kOther = With([](TLinkFixture& f) {
  f.Index = 5;
  f.Name = "wlan0";
});

// In "cut_by_socket" and "truncated_message" a good DONE arrives after the fault and must not make
// the answer complete again. The lambda at the end makes each Name the test's suffix, so names
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, LinkDumpCases,
    ::testing::Values(
        // A late answer to an earlier request is passed over, its DONE too.
        TDumpCase{"foreign_sequence",
                  {{Join({LinkMessage(kOther, kSeq - 1), Done(kSeq - 1)})},
                   {Join({LinkMessage(kCard), Done(kSeq)})}},
                  true,
                  {"eth0"}},
        // The list changed while it was sent: entries may be missing.
        TDumpCase{"interrupted",
                  {{Join({LinkMessage(kCard, kSeq, NLM_F_MULTI | NLM_F_DUMP_INTR),
                          Done(kSeq, 0, NLM_F_MULTI | NLM_F_DUMP_INTR)})}},
                  false,
                  {"eth0"}},
        // A message whose length runs past the datagram: the rest is lost.
        TDumpCase{"truncated_message",
                  {{Join({LinkMessage(kCard), Message(RTM_NEWLINK, NLM_F_MULTI, kSeq, {}, 400)})},
                   {Done(kSeq)}},
                  false,
                  {"eth0"}},
        TDumpCase{"cut_by_socket", {{LinkMessage(kCard), true}, {Done(kSeq)}}, false, {"eth0"}},
        TDumpCase{"done_with_error",
                  {{Join({LinkMessage(kCard), Done(kSeq, -ENOBUFS)})}},
                  false,
                  {"eth0"}},
        TDumpCase{"refused", {{Error(kSeq, -EPERM)}}, false, {}},
        TDumpCase{"no_end_yet", {{LinkMessage(kCard)}}, false, {"eth0"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Attributes too short (or missing) for what they hold: the link is read
// without them, or left out where its counters or name cannot be read (zeros
// would look like counters that went down).
struct TAttributeCase {
  const char* Name;
  TLinkFixture Link;
  // False where the link must be missing from the list; Received and LowerLink are then not looked
  // at.
  bool Kept;
  std::uint64_t Received;
  std::int32_t LowerLink;
};

class LinkAttributeCases : public ::testing::TestWithParam<TAttributeCase> {};

// A short or missing attribute is a matter of its link alone, so the answer has to be complete in
// every row, even where the link is left out.
TEST_P(LinkAttributeCases, ReadsWhatFits) {
  const TAttributeCase& c = GetParam();
  TLinkDump dump = FeedAll({{Join({LinkMessage(c.Link), Done(kSeq)})}});
  ASSERT_TRUE(dump.Complete());
  ASSERT_EQ(dump.Links().size(), c.Kept ? 1u : 0u);
  if (!c.Kept) return;
  EXPECT_EQ(dump.Links()[0].Received, c.Received);
  EXPECT_EQ(dump.Links()[0].Link, c.LowerLink);
}

// In "link_to_itself" the lower link is 2, the fixture's own index, and is expected to read as 0,
// as if there were none.
INSTANTIATE_TEST_SUITE_P(
    Attributes, LinkAttributeCases,
    ::testing::Values(
        // An older kernel's shorter stats64 still holds the byte counters.
        TAttributeCase{"stats64_older_kernel", With([](TLinkFixture& f) {
                         // 24 + 8 = 32 bytes, ending right behind the sent bytes.
                         f.Stats64Size = offsetof(rtnl_link_stats64, tx_bytes) + 8;
                       }),
                       true, 1000, 0},
        TAttributeCase{"stats64_too_short_falls_back_to_stats32", With([](TLinkFixture& f) {
                         f.Received = 3000;
                         // At 24 bytes the received counter is whole but the sent one is gone; the
                         // 32-bit structure then has to supply the counters.
                         f.Stats64Size = offsetof(rtnl_link_stats64, tx_bytes);
                         f.WithStats32 = true;
                       }),
                       true, 3000, 0},
        TAttributeCase{"stats64_too_short_alone", With([](TLinkFixture& f) { f.Stats64Size = 12; }),
                       false, 0, 0},
        TAttributeCase{"no_counters", With([](TLinkFixture& f) { f.Stats64Size = 0; }), false, 0,
                       0},
        TAttributeCase{"no_name", With([](TLinkFixture& f) { f.WithName = false; }), false, 0, 0},
        TAttributeCase{"link_too_short", With([](TLinkFixture& f) {
                         f.Link = 9;
                         // Half of the 4-byte index is cut off, so 0 is expected rather than a 9
                         // pieced together from what is left.
                         f.LinkSize = 2;
                       }),
                       true, 1000, 0},
        TAttributeCase{"link_to_itself", With([](TLinkFixture& f) { f.Link = 2; }), true, 1000, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// The key the history keeps an interface under is the statistics
// library's: the address's first 6 bytes, none for a shorter one.
TEST(LinkDump, AddressesOfOtherLengthsReadAsTheLibraryReadsThem) {
  TBytes ipv6(16, 0x11);
  // A first byte unlike the others shows that the 6 bytes are taken from the start of the 16, not
  // from the end.
  ipv6[0] = 0x20;
  TLinkFixture ip6tnl = With([&](TLinkFixture& f) {
    f.Name = "ip6tnl1";
    f.Kind = "ip6tnl";
    f.Address = ipv6;
  });
  TLinkFixture gre = With([](TLinkFixture& f) {
    f.Index = 3;
    f.Name = "gre1";
    f.Kind = "gre";
    f.Address = {10, 0, 0, 1};
  });
  TLinkDump dump = FeedAll({{Join({LinkMessage(ip6tnl), LinkMessage(gre), Done(kSeq)})}});
  ASSERT_EQ(dump.Links().size(), 2u);
  EXPECT_EQ(dump.Links()[0].Address,
            (std::array<std::uint8_t, 6>{0x20, 0x11, 0x11, 0x11, 0x11, 0x11}));
  EXPECT_EQ(dump.Links()[1].Address, (std::array<std::uint8_t, 6>{}));
}

// The kernel's notice of a deleted link: the same message as a dump's, of
// type RTM_DELLINK, unasked (sequence 0), one per datagram.
TBytes DeletedNotice(const TLinkFixture& f) {
  TBytes message = LinkMessage(f, 0, 0);
  const std::uint16_t type = RTM_DELLINK;
  std::memcpy(message.data() + offsetof(nlmsghdr, nlmsg_type), &type, sizeof type);
  return message;
}

TEST(LinkDeletions, NoticesGiveTheDeletedLinksWithTheirFinalCounters) {
  const TLinkFixture gone = With([](TLinkFixture& f) {
    f.Index = 9;
    f.Name = "veth7";
    f.Received = 0x2'0000'0000;
    f.Sent = 12345;
  });
  std::vector<TLink> deleted;
  EXPECT_TRUE(
      ReadDeletedLinks(DeletedNotice(gone).data(), DeletedNotice(gone).size(), false, deleted));
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].Index, 9);
  EXPECT_EQ(deleted[0].Name, "veth7");
  EXPECT_EQ(deleted[0].Address, (std::array<std::uint8_t, 6>{0x02, 0, 0, 0, 0, 0x01}));
  EXPECT_EQ(deleted[0].Received, 0x2'0000'0000u);
  EXPECT_EQ(deleted[0].Sent, 12345u);

  // A link's other notices (it went down, was renamed) are passed over; a
  // deleted one without counters has nothing to count.
  deleted.clear();
  const TBytes changed = LinkMessage(kOther, 0, 0);
  const TBytes uncounted = DeletedNotice(With([](TLinkFixture& f) { f.Stats64Size = 0; }));
  const TBytes both = Join({changed, uncounted, DeletedNotice(gone)});
  EXPECT_TRUE(ReadDeletedLinks(both.data(), both.size(), false, deleted));
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].Name, "veth7");

  // Cut short: what came before the cut is read, and the loss is told.
  deleted.clear();
  const TBytes two = Join({DeletedNotice(gone), DeletedNotice(kOther)});
  EXPECT_FALSE(ReadDeletedLinks(two.data(), two.size() - 8, false, deleted));
  EXPECT_EQ(deleted.size(), 1u);
  deleted.clear();
  EXPECT_FALSE(ReadDeletedLinks(two.data(), two.size(), true, deleted));
  EXPECT_EQ(deleted.size(), 2u);
}

}  // namespace
