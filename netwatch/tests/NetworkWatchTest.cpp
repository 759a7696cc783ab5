// SPDX-License-Identifier: MIT
// What the watch counts as a change, and how a chosen interface is found
// again in a changed list (against the scripted library).
#include "netwatch/NetworkWatch.h"

#include <gtest/gtest.h>
#include <linux/if_link.h>

#include <ostream>
#include <string>
#include <vector>

#include "ifmeter/ifmeter.h"
#include "ifmeter/ifmeter_fake.h"
#include "ifmeter/tests/NetlinkFixtures.h"
#include "netwatch/AdapterSelection.h"
#include "netwatch/StatsLibrary.h"

namespace {

using namespace netlink_fixtures;

// One route message as a datagram. A destination length of 0 is what makes it a default route, so
// the cases vary that, the family and the table.
TBytes Route(uint16_t type, unsigned char family, unsigned char dstLen, uint32_t table) {
  return Message(type, 0, 0, RoutePayload(family, dstLen, table, 3));
}

// One row: a datagram and the answer NetworkChangeIn must give for it. Name also becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores.
struct TChangeCase {
  const char* Name;
  TBytes Datagram;
  bool Changed;
};

// Googletest prints a parameter with this when a case fails; without it the output would be the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const TChangeCase& c) {
  return os << c.Name;
}

// Each kind that counts as a change has a near miss that does not. In
// ChangeAfterAnUnrelatedMessage the /32 route must not end the walk, or the removed link behind it
// is missed. CutShort carries a /24 route, which read whole would be no change, so its true can
// only come from the datagram being unreadable. Empty holds no message at all and so reports
// nothing.
const TChangeCase kChangeCases[] = {
    {"LinkAdded", Message(RTM_NEWLINK, 0, 0, LinkPayload(4, "usb0")), true},
    {"LinkRemoved", Message(RTM_DELLINK, 0, 0, LinkPayload(4, "usb0")), true},
    {"WirelessEventOnly",
     Message(RTM_NEWLINK, 0, 0, Join({LinkPayload(3, "wlan0"), Attribute(IFLA_WIRELESS, {1, 2})})),
     false},
    {"IPv4DefaultRouteAdded", Route(RTM_NEWROUTE, AF_INET, 0, RT_TABLE_MAIN), true},
    {"IPv6DefaultRouteRemoved", Route(RTM_DELROUTE, AF_INET6, 0, RT_TABLE_MAIN), true},
    {"PrefixRoute", Route(RTM_NEWROUTE, AF_INET, 24, RT_TABLE_MAIN), false},
    {"LocalTableRoute", Route(RTM_NEWROUTE, AF_INET, 0, RT_TABLE_LOCAL), false},
    // Tables above 255 are named only by RTA_TABLE.
    {"DefaultRouteOfTable1000", Route(RTM_NEWROUTE, AF_INET, 0, 1000), false},
    {"AddressAdded", Message(RTM_NEWADDR, 0, 0, TBytes(8, 0)), false},
    {"ChangeAfterAnUnrelatedMessage",
     Join({Route(RTM_NEWROUTE, AF_INET, 32, RT_TABLE_MAIN),
           Message(RTM_DELLINK, 0, 0, LinkPayload(4, "usb0"))}),
     true},
    {"CutShort", Message(RTM_NEWROUTE, 0, 0, RoutePayload(AF_INET, 24, RT_TABLE_MAIN, 3), 40),
     true},
    {"Empty", {}, false},
};

class NetworkChange : public testing::TestWithParam<TChangeCase> {};

TEST_P(NetworkChange, In) {
  const TChangeCase& c = GetParam();
  EXPECT_EQ(c.Changed, NetworkChangeIn(c.Datagram.data(), c.Datagram.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, NetworkChange, testing::ValuesIn(kChangeCases),
                         [](const testing::TestParamInfo<TChangeCase>& info) {
                           return std::string(info.param.Name);
                         });

// A name decides alone when there is one; the index counts only when the name is empty, and is
// then returned without a range check.
TEST(ResolveAdapter, ByNameWhereverListedElseTheIndex) {
  const std::vector<std::string> names = {"wlan0", "eth0", "lo"};
  EXPECT_EQ(1, ResolveAdapter("eth0", 0, names));
  EXPECT_EQ(1, ResolveAdapter("eth0", 2, names));  // the name wins over a stale index
  // Index 1 is a valid entry here (eth0), yet the answer is -1: falling back to it would show
  // another interface's traffic under the chosen name.
  EXPECT_EQ(-1, ResolveAdapter("usb0", 1, names));
  EXPECT_EQ(-1, ResolveAdapter("ETH0", 1, names));  // kernel names are case-sensitive
  EXPECT_EQ(0, ResolveAdapter("", 0, names));
  EXPECT_EQ(2, ResolveAdapter("", 2, names));
  EXPECT_EQ(7, ResolveAdapter("", 7, names));  // beyond the list: kept, reads zeros
  // No kernel name holds ':': all physical, or a newer version's choice,
  // lists as the default route.
  EXPECT_EQ(0, ResolveAdapter(":physical", 2, names));
  // The leading ':' is tested before the list is searched, so this gives 0 rather than the -1 of
  // an unlisted name, and the index 2 is ignored.
  EXPECT_EQ(0, ResolveAdapter(":bond-of-the-future", 2, names));
}

class AdapterSelectionWithFake : public testing::Test {
 protected:
  void SetUp() override { IfmeterFake_Reset(); }
  void TearDown() override { IfmeterFake_Reset(); }
  // The name of the interface a selection reads.
  static std::string NameOf(const TAdapterSelection& selection) {
    return StatsLibrary::Describe(selection.Index()).Name;
  }
};

TEST_F(AdapterSelectionWithFake, NamedInterfaceIsFollowedThroughAbsenceAndReturn) {
  const std::int32_t eth0 = IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);
  const std::int32_t usb0 = IfmeterFake_AddInterface("usb0", nullptr, 0, 1500);
  Ifmeter_Initialize();
  TAdapterSelection selection;
  selection.Choose(1, "usb0");
  selection.Refresh();
  EXPECT_EQ(1, selection.Index());
  EXPECT_EQ("usb0", NameOf(selection));

  IfmeterFake_RemoveInterface(usb0);
  selection.Refresh();
  EXPECT_EQ(-1, selection.Index());
  EXPECT_EQ("", NameOf(selection));
  EXPECT_EQ(1, selection.Adapter());  // where it was last seen, for older readers
  EXPECT_EQ("usb0", selection.Name());

  // Back, now listed first.
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("usb0", nullptr, 0, 1500);
  IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);
  selection.Refresh();
  EXPECT_EQ(0, selection.Index());
  EXPECT_EQ(0, selection.Adapter());
  EXPECT_EQ("usb0", NameOf(selection));
  (void)eth0;
}

// Refresh tells whether the selection is still the interface whose counters
// the meter holds: a change elsewhere keeps the reading, another interface
// or one re-created (a new address here) starts a new measurement.
TEST_F(AdapterSelectionWithFake, RefreshKeepsTheReadingOfTheSameInterface) {
  const std::uint8_t kOld[6] = {2, 0, 0, 0, 0, 1};
  const std::uint8_t kNew[6] = {2, 0, 0, 0, 0, 2};
  const struct {
    const char* Name;
    std::int32_t Adapter;
    const char* Chosen;
    // The list after the change: names, eth0's address.
    std::vector<const char*> After;
    const std::uint8_t* Eth0Address;
    bool Same;
  } cases[] = {
      {"UnrelatedAddedToTheDefault", 0, "", {"eth0", "wlan0", "veth7"}, kOld, true},
      {"UnrelatedGoneFromTheDefault", 0, "", {"eth0"}, kOld, true},
      {"DefaultRouteMovedAway", 0, "", {"wlan0", "eth0"}, kOld, false},
      {"NamedMovedInTheList", 1, "eth0", {"wlan0", "eth0"}, kOld, true},
      {"NamedRecreated", 0, "eth0", {"eth0", "wlan0"}, kNew, false},
      {"NamedGone", 0, "eth0", {"wlan0"}, kOld, false},
  };
  for (const auto& row : cases) {
    IfmeterFake_Reset();
    IfmeterFake_AddInterface("eth0", kOld, 0, 1500);
    IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
    TAdapterSelection selection;
    selection.Choose(row.Adapter, row.Chosen);
    selection.Refresh();
    ASSERT_EQ("eth0", NameOf(selection)) << row.Name;
    IfmeterFake_Reset();
    for (const char* name : row.After)
      IfmeterFake_AddInterface(name, std::string(name) == "eth0" ? row.Eth0Address : nullptr, 0,
                               1500);
    EXPECT_EQ(row.Same, selection.Refresh()) << row.Name;
  }
}

TEST_F(AdapterSelectionWithFake, DefaultRouteChoiceIsAlwaysTheFirstEntry) {
  IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);
  IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  TAdapterSelection selection;
  selection.Choose(0, "");
  selection.Refresh();
  EXPECT_EQ("eth0", NameOf(selection));
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);
  selection.Refresh();
  EXPECT_EQ(0, selection.Index());
  EXPECT_EQ("wlan0", NameOf(selection));
  EXPECT_EQ("", selection.Name());
}

TEST_F(AdapterSelectionWithFake, AnOlderFilesIndexBecomesTheNameItHadAtStart) {
  IfmeterFake_AddInterface("eth0", nullptr, 0, 1500);
  IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  Ifmeter_Initialize();
  TAdapterSelection selection;
  selection.Choose(1, "");
  selection.AdoptLegacyIndex();
  EXPECT_EQ("wlan0", selection.Name());

  TAdapterSelection beyond;
  beyond.Choose(5, "");
  beyond.AdoptLegacyIndex();
  EXPECT_EQ("", beyond.Name());
  beyond.Select();
  EXPECT_EQ(5, beyond.Index());
  EXPECT_EQ("", NameOf(beyond));
}

// Every reading names its interface: what anyone selected in the library
// before changes nothing, and a selection knows when the list it was found
// in has been rebuilt under it.
TEST_F(AdapterSelectionWithFake, ReadingsNameTheirInterfaceAndSelectionsSeeARebuiltList) {
  const std::uint8_t kMac[6] = {2, 0, 0, 0, 0, 7};
  IfmeterFake_AddInterface("eth0", kMac, 1'000'000'000, 1500);
  const std::int32_t wlan0 = IfmeterFake_AddInterface("wlan0", nullptr, 0, 2304);
  IfmeterFake_SetCounters(0, 1000, 2000);
  IfmeterFake_SetCounters(wlan0, 5, 6);
  StatsLibrary::Open();
  TAdapterSelection selection;
  selection.Choose(0, "");
  selection.Select();
  EXPECT_TRUE(selection.Current());

  Ifmeter_SetIndex(wlan0);  // someone else's choice
  const StatsLibrary::TInterfaceReading eth0 = StatsLibrary::Read(selection.Index());
  EXPECT_EQ("eth0", eth0.Name);
  EXPECT_EQ(1000, eth0.In);
  EXPECT_EQ(2000, eth0.Out);
  EXPECT_EQ(7, eth0.Address[5]);
  EXPECT_TRUE(eth0.Fresh);
  const StatsLibrary::TInterfaceReading wlan = StatsLibrary::Describe(wlan0);
  EXPECT_EQ(2304, wlan.Mtu);
  EXPECT_EQ(0, wlan.Speed);
  EXPECT_EQ(1'000'000'000, StatsLibrary::Describe(0).Speed);
  EXPECT_EQ((std::vector<std::string>{"eth0", "wlan0"}), StatsLibrary::Names());

  StatsLibrary::Reload();
  EXPECT_FALSE(selection.Current());
  EXPECT_TRUE(selection.Select());
  EXPECT_TRUE(selection.Current());
  StatsLibrary::Close();
  EXPECT_EQ("", StatsLibrary::Read(0).Name);
}

}  // namespace
