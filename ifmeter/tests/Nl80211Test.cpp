// SPDX-License-Identifier: MIT
// A Wi-Fi link's bitrate from nl80211: the answers read over hand-built
// datagrams (what a kernel, busy or not, can hand over), and the questions
// asked of the real kernel, which here has no Wi-Fi stack.
#include <gtest/gtest.h>
#include <linux/genetlink.h>
#include <linux/nl80211.h>
#include <net/if.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "ifmeter/ifmeter.h"
#include "ifmeter/linux/Nl80211.h"
#include "ifmeter/linux/Nl80211Reply.h"
#include "ifmeter/tests/NetlinkFixtures.h"

namespace {

using namespace ifmeter;
using namespace netlink_fixtures;

constexpr uint32_t kOurs = 7;
constexpr uint32_t kEarlier = 6;
constexpr uint16_t kFamily = 0x1c;
constexpr int32_t kWlan = 3;

TBytes Generic(uint8_t command, const TBytes& attributes) {
  genlmsghdr header{};
  header.cmd = command;
  header.version = 1;
  return Join({Bytes(header), attributes});
}

// TX_BITRATE's attributes, inside STA_INFO, of interface `ifindex`.
TBytes Station(uint32_t sequence, int32_t ifindex, const TBytes& rateInfo, uint16_t type = kFamily,
               uint16_t flags = NLM_F_MULTI) {
  const TBytes info = Attribute(NL80211_STA_INFO_TX_BITRATE, rateInfo);
  return Message(type, flags, sequence,
                 Generic(NL80211_CMD_NEW_STATION,
                         Join({Attribute(NL80211_ATTR_IFINDEX, Bytes(uint32_t(ifindex))),
                               Attribute(NL80211_ATTR_MAC, TBytes{2, 0, 0, 0, 0, 1}),
                               Attribute(NL80211_ATTR_STA_INFO, info)})));
}

TBytes Rate32(uint32_t hundredKbits) {
  return Attribute(NL80211_RATE_INFO_BITRATE32, Bytes(hundredKbits));
}
TBytes Rate16(uint16_t hundredKbits) {
  return Attribute(NL80211_RATE_INFO_BITRATE, Bytes(hundredKbits));
}

struct TDatagram {
  TBytes Bytes;
  bool Truncated = false;  // the socket cut it (MSG_TRUNC)
};

struct TStationCase {
  const char* Name;
  std::vector<TDatagram> Datagrams;
  bool Finished;
  int64_t Bitrate;  // bits per second
};

std::ostream& operator<<(std::ostream& os, const TStationCase& c) {
  return os << c.Name;
}

// The kernel gives both forms while the rate fits 16 bits, only the 32-bit
// one past 6553.5 Mbit/s.
const TStationCase kStationCases[] = {
    {"BothForms",
     {{Join({Station(kOurs, kWlan, Join({Rate16(8667), Rate32(8667)})), Done(kOurs)})}},
     true,
     866'700'000},
    {"Only32Bit",
     {{Join({Station(kOurs, kWlan, Rate32(115'294)), Done(kOurs)})}},
     true,
     11'529'400'000},
    {"Only16Bit", {{Station(kOurs, kWlan, Rate16(540))}, {Done(kOurs)}}, true, 54'000'000},
    {"ThirtyTwoBitsWinOverSixteen",
     {{Join({Station(kOurs, kWlan, Join({Rate32(70'000), Rate16(4464)})), Done(kOurs)})}},
     true,
     7'000'000'000},
    // An access point's stations: the fastest is the link's rate.
    {"FastestOfTwoStations",
     {{Join(
         {Station(kOurs, kWlan, Rate16(540)), Station(kOurs, kWlan, Rate32(8667)), Done(kOurs)})}},
     true,
     866'700'000},
    {"NotAssociated", {{Done(kOurs)}}, true, 0},
    {"StationWithoutARate", {{Join({Station(kOurs, kWlan, {}), Done(kOurs)})}}, true, 0},
    // No Wi-Fi link: the kernel refuses the dump.
    {"NoWifiLink", {{Error(kOurs, -EOPNOTSUPP)}}, true, 0},
    {"NoSuchDevice", {{Error(kOurs, -ENODEV)}}, true, 0},
    // A late answer to an earlier question, its end included, is not ours.
    {"ForeignSequence",
     {{Join({Station(kEarlier, kWlan, Rate32(8667)), Done(kEarlier)})},
      {Join({Station(kOurs, kWlan, Rate16(540)), Done(kOurs)})}},
     true,
     54'000'000},
    {"ForeignSequenceOnly",
     {{Join({Station(kEarlier, kWlan, Rate32(8667)), Done(kOurs)})}},
     true,
     0},
    {"OtherInterface", {{Join({Station(kOurs, kWlan + 1, Rate32(8667)), Done(kOurs)})}}, true, 0},
    {"OtherFamily",
     {{Join({Station(kOurs, kWlan, Rate32(8667), kFamily + 1), Done(kOurs)})}},
     true,
     0},
    // A rate too short to hold its value is not read; the other form is.
    {"ShortRate32FallsBackTo16",
     {{Join({Station(kOurs, kWlan,
                     Join({Attribute(NL80211_RATE_INFO_BITRATE32, TBytes{1, 2}), Rate16(540)})),
             Done(kOurs)})}},
     true,
     54'000'000},
    {"DumpInterrupted",
     {{Join({Station(kOurs, kWlan, Rate32(8667), kFamily, NLM_F_MULTI | NLM_F_DUMP_INTR),
             Done(kOurs)})}},
     true,
     0},
    {"CutBySocket", {{Station(kOurs, kWlan, Rate32(8667)), true}, {Done(kOurs)}}, true, 0},
    {"NoEndYet", {{Station(kOurs, kWlan, Rate32(8667))}}, false, 0},
};

class StationDump : public testing::TestWithParam<TStationCase> {};

TEST_P(StationDump, Datagrams) {
  const TStationCase& c = GetParam();
  TStationDump dump(kOurs, kFamily, kWlan);
  for (const TDatagram& datagram : c.Datagrams) {
    ASSERT_FALSE(dump.Finished()) << "fed after the end";
    dump.Feed(datagram.Bytes.data(), datagram.Bytes.size(), datagram.Truncated);
  }
  EXPECT_EQ(c.Finished, dump.Finished());
  EXPECT_EQ(c.Bitrate, dump.Bitrate());
}

INSTANTIATE_TEST_SUITE_P(Cases, StationDump, testing::ValuesIn(kStationCases),
                         [](const testing::TestParamInfo<TStationCase>& info) {
                           return std::string(info.param.Name);
                         });

// Attributes cut short anywhere inside a station give no rate, and reading
// stays inside the bytes (the sanitizer builds check the latter).
TEST(StationDump, EveryCutOfAStationGivesNoRate) {
  const TBytes whole = Station(kOurs, kWlan, Rate32(8667));
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    TStationDump dump(kOurs, kFamily, kWlan);
    const TBytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    dump.Feed(part.data(), part.size(), false);
    const TBytes done = Done(kOurs);
    dump.Feed(done.data(), done.size(), false);
    EXPECT_EQ(0, dump.Bitrate());
  }
}

TBytes FamilyReply(uint32_t sequence, const TBytes& id) {
  return Message(
      GENL_ID_CTRL, 0, sequence,
      Generic(CTRL_CMD_NEWFAMILY,
              Join({Attribute(CTRL_ATTR_FAMILY_NAME, TBytes{'n', 'l', '8', '0', '2', '1', '1', 0}),
                    Attribute(CTRL_ATTR_FAMILY_ID, id)})));
}

TEST(FamilyIdFromReply, TakesTheIdOfOurAnswerOnly) {
  const struct {
    const char* Name;
    TBytes Datagram;
    uint16_t Id;
  } cases[] = {
      {"Answer", FamilyReply(kOurs, Bytes(kFamily)), kFamily},
      {"AfterAStaleAnswer",
       Join({FamilyReply(kEarlier, Bytes(uint16_t{0x30})), FamilyReply(kOurs, Bytes(kFamily))}),
       kFamily},
      {"NoSuchFamily", Error(kOurs, -ENOENT), 0},
      {"ForeignSequence", FamilyReply(kEarlier, Bytes(kFamily)), 0},
      {"IdTooShort", FamilyReply(kOurs, TBytes{0x1c}), 0},
      {"NoGenericHeader", Message(GENL_ID_CTRL, 0, kOurs, TBytes{1, 2}), 0},
      {"CutShort",
       [] {
         TBytes b = FamilyReply(kOurs, Bytes(kFamily));
         b.resize(b.size() - 8);
         return b;
       }(),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Id, FamilyIdFromReply(c.Datagram.data(), c.Datagram.size(), kOurs));
  }
}

// The real kernel: its controller family answers by name, an unknown name
// (nl80211 on this kernel, without a Wi-Fi stack) is refused cleanly, and
// no link that is not Wi-Fi has a bitrate, wherever the test runs.
TEST(Nl80211Kernel, AsksTheKernelAndFailsCleanlyWithoutWifi) {
  EXPECT_EQ(GENL_ID_CTRL, GenericFamilyId("nlctrl"));
  EXPECT_EQ(0, GenericFamilyId("zindrel-none"));
  EXPECT_EQ(0, GenericFamilyId(""));
  EXPECT_EQ(0, GenericFamilyId("a-name-longer-than-sixteen"));
  const int32_t lo = static_cast<int32_t>(if_nametoindex("lo"));
  ASSERT_GT(lo, 0);
  EXPECT_EQ(0, ReadWifiBitrate(lo));
  EXPECT_EQ(0, ReadWifiBitrate(0));
  EXPECT_EQ(0, ReadWifiBitrate(-1));
  if (GenericFamilyId(NL80211_GENL_NAME) == 0) {
    // No Wi-Fi stack: the library says "none" for every link it lists.
    Ifmeter_Initialize();
    for (int32_t i = 0; i < Ifmeter_Num(); ++i) {
      Ifmeter_SetIndex(i);
      EXPECT_EQ(0, Ifmeter_GetWifiBitrate()) << Ifmeter_GetName();
    }
    Ifmeter_Finalize();
  }
  Ifmeter_SetIndex(-1);
  EXPECT_EQ(0, Ifmeter_GetWifiBitrate());
}

}  // namespace
