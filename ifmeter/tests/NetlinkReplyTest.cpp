// SPDX-License-Identifier: MIT
// The reply walking of the netlink source over hand-built datagrams: what a
// busy or misbehaving kernel socket can hand us.
#include "ifmeter/linux/NetlinkReply.h"

#include <gtest/gtest.h>
#include <linux/if_link.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "ifmeter/tests/NetlinkFixtures.h"

namespace {

using namespace ifmeter;
using namespace netlink_fixtures;

constexpr uint32_t kOurs = 7;
constexpr uint32_t kEarlier = 6;
constexpr uint16_t kMulti = NLM_F_MULTI;

TBytes Link(uint32_t sequence, int index, uint16_t flags = kMulti) {
  return Message(RTM_NEWLINK, flags, sequence, LinkPayload(index, "eth" + std::to_string(index)));
}

struct TDatagram {
  TBytes Bytes;
  bool Truncated = false;  // the socket cut it (MSG_TRUNC)
};

struct TDumpCase {
  const char* Name;
  std::vector<TDatagram> Datagrams;
  bool Finished, Complete;
  int Error;
  std::vector<int> Delivered;  // ifindex of each message handed on
};

std::ostream& operator<<(std::ostream& os, const TDumpCase& c) {
  return os << c.Name;
}

const TDumpCase kDumpCases[] = {
    {"WholeDumpInTwoDatagrams",
     {{Join({Link(kOurs, 1), Link(kOurs, 2)})}, {Join({Link(kOurs, 3), Done(kOurs)})}},
     true,
     true,
     0,
     {1, 2, 3}},
    // Older kernels send DONE without the error field.
    {"DoneWithoutPayload",
     {{Join({Link(kOurs, 1), Message(NLMSG_DONE, kMulti, kOurs)})}},
     true,
     true,
     0,
     {1}},
    // A late answer to an earlier request, its DONE included, is not ours.
    {"AnotherRequestsSequenceIsPassedOver",
     {{Join({Link(kEarlier, 9), Done(kEarlier), Link(kOurs, 1)})}, {Done(kOurs)}},
     true,
     true,
     0,
     {1}},
    {"DumpInterruptedOnAMessage",
     {{Join({Link(kOurs, 1), Link(kOurs, 2, kMulti | NLM_F_DUMP_INTR), Done(kOurs)})}},
     true,
     false,
     0,
     {1, 2}},
    {"DumpInterruptedOnDone",
     {{Join({Link(kOurs, 1), Done(kOurs, 0, kMulti | NLM_F_DUMP_INTR)})}},
     true,
     false,
     0,
     {1}},
    {"DoneCarryingAnError",
     {{Join({Link(kOurs, 1), Done(kOurs, -ENOBUFS)})}},
     true,
     false,
     -ENOBUFS,
     {1}},
    {"ErrorInsteadOfAnswer", {{Error(kOurs, -EINVAL)}}, true, false, -EINVAL, {}},
    {"ErrorTooShortToSay",
     {{Message(NLMSG_ERROR, 0, kOurs, TBytes{1, 2})}},
     true,
     false,
     -EPROTO,
     {}},
    // A message claiming more bytes than arrived: the rest of the datagram
    // is lost, so the answer cannot be whole even though DONE follows.
    {"MessageLongerThanTheDatagram",
     {{Join({Link(kOurs, 1), Message(RTM_NEWLINK, kMulti, kOurs, LinkPayload(2, "eth2"), 64)})},
      {Done(kOurs)}},
     true,
     false,
     0,
     {1}},
    {"LengthBelowAHeader",
     {{Join({Link(kOurs, 1), Message(RTM_NEWLINK, kMulti, kOurs, {}, -8)})}, {Done(kOurs)}},
     true,
     false,
     0,
     {1}},
    {"StrayBytesAfterTheLastMessage",
     {{Join({Link(kOurs, 1), TBytes{1, 2, 3, 4, 5, 6, 7, 8}})}, {Done(kOurs)}},
     true,
     false,
     0,
     {1}},
    {"DatagramCutBySocket", {{Link(kOurs, 1), true}, {Done(kOurs)}}, true, false, 0, {1}},
    {"NoDoneYet", {{Join({Link(kOurs, 1), Link(kOurs, 2)})}}, false, false, 0, {1, 2}},
    {"EmptyDatagram", {{TBytes{}}, {Done(kOurs)}}, true, true, 0, {}},
    // Nothing after our end is looked at.
    {"MessagesAfterDoneIgnored",
     {{Join({Done(kOurs), Link(kOurs, 5), TBytes{9, 9}})}},
     true,
     true,
     0,
     {}},
};

class DumpReader : public testing::TestWithParam<TDumpCase> {};

TEST_P(DumpReader, Datagrams) {
  const TDumpCase& c = GetParam();
  TDumpReader reader(kOurs);
  std::vector<int> delivered;
  for (const TDatagram& datagram : c.Datagrams) {
    ASSERT_FALSE(reader.Finished()) << "fed after the end";
    reader.Feed(datagram.Bytes.data(), datagram.Bytes.size(), datagram.Truncated,
                [&](const TMessage& message) {
                  EXPECT_EQ(kOurs, message.Header.nlmsg_seq);
                  ifinfomsg info{};
                  ASSERT_GE(message.PayloadSize, sizeof info);
                  std::memcpy(&info, message.Payload, sizeof info);
                  delivered.push_back(info.ifi_index);
                });
  }
  EXPECT_EQ(c.Finished, reader.Finished());
  EXPECT_EQ(c.Complete, reader.Complete());
  EXPECT_EQ(c.Error, reader.Error());
  EXPECT_EQ(c.Delivered, delivered);
}

INSTANTIATE_TEST_SUITE_P(Cases, DumpReader, testing::ValuesIn(kDumpCases),
                         [](const testing::TestParamInfo<TDumpCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST(FindReply, TakesOursAfterAStaleOneAndNothingCutShort) {
  const TBytes data = Join({Link(kEarlier, 9, 0), Link(kOurs, 4, 0)});
  TMessage reply{};
  ASSERT_TRUE(FindReply(data.data(), data.size(), kOurs, reply));
  ifinfomsg info{};
  std::memcpy(&info, reply.Payload, sizeof info);
  EXPECT_EQ(4, info.ifi_index);

  EXPECT_FALSE(FindReply(data.data(), data.size(), 99, reply));
  // Ours, but cut off before it arrives whole.
  EXPECT_FALSE(FindReply(data.data(), data.size() - 4, kOurs, reply));
}

TEST(ForEachAttribute, StopsAtAnAttributeThatDoesNotFit) {
  TBytes attributes = Join({Attribute(IFLA_MTU, Bytes(uint32_t{1500})),
                            Attribute(IFLA_IFNAME, TBytes{'e', 't', 'h', '0', 0})});
  // Make the second one claim more than there is.
  rtattr second{};
  std::memcpy(&second, attributes.data() + RTA_SPACE(4), sizeof second);
  second.rta_len = 200;
  std::memcpy(attributes.data() + RTA_SPACE(4), &second, sizeof second);
  std::vector<unsigned> types;
  uint32_t mtu = 0;
  ForEachAttribute(attributes.data(), attributes.size(), [&](unsigned type, TAttribute a) {
    types.push_back(type);
    if (type == IFLA_MTU) ReadValue(a, mtu);
  });
  EXPECT_EQ(std::vector<unsigned>{IFLA_MTU}, types);
  EXPECT_EQ(1500u, mtu);
  // A value narrower than asked for is not read.
  uint64_t wide = 0;
  EXPECT_FALSE(ReadValue(TAttribute{attributes.data() + RTA_LENGTH(0), 4}, wide));
}

}  // namespace
