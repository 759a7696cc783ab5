// SPDX-License-Identifier: MIT
#include "measure/LinkSum.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using std::chrono::seconds;

TLink Link(std::int32_t index, const char* name, std::uint64_t received, std::uint64_t sent) {
  TLink l;
  l.Index = index;
  l.Name = name;
  l.Received = received;
  l.Sent = sent;
  return l;
}

TMemberRates Rates(std::int32_t index, const char* name, std::int64_t in, std::int64_t out) {
  return {index, name, in, out};
}

TEST(LinkSum, AddsEachMembersBytesAndTellsItsRates) {
  TLinkSum sum;
  sum.SetMembers({2, 3});
  // The first reading is each member's baseline: what came before is no
  // traffic of this run.
  sum.Add({Link(1, "lo", 500, 500), Link(2, "eth0", 1'000'000, 2'000), Link(3, "wlan0", 70, 9)},
          seconds(10));
  EXPECT_EQ(sum.In(), 0);
  EXPECT_EQ(sum.Out(), 0);
  EXPECT_EQ(sum.Members(),
            (std::vector<TMemberRates>{Rates(2, "eth0", 0, 0), Rates(3, "wlan0", 0, 0)}));

  // Two seconds on: eth0 moved 4000 in and 1000 out, wlan0 600 in; lo is
  // no member.
  sum.Add({Link(1, "lo", 9500, 9500), Link(2, "eth0", 1'004'000, 3'000), Link(3, "wlan0", 670, 9)},
          seconds(12));
  EXPECT_EQ(sum.In(), 4600);
  EXPECT_EQ(sum.Out(), 1000);
  EXPECT_EQ(sum.Members(),
            (std::vector<TMemberRates>{Rates(2, "eth0", 2000, 500), Rates(3, "wlan0", 300, 0)}));
}

// The fault this guards against: a sum of counters jumps by a member's whole
// lifetime count when it joins and goes down by it when it leaves.
TEST(LinkSum, MembersComingAndGoingNeitherJumpNorGoBack) {
  TLinkSum sum;
  sum.SetMembers({2});
  sum.Add({Link(2, "eth0", 100, 100)}, seconds(1));
  sum.Add({Link(2, "eth0", 200, 150)}, seconds(2));
  ASSERT_EQ(sum.In(), 100);
  ASSERT_EQ(sum.Out(), 50);

  // A card plugged in with 50 GB behind it; eth0 keeps its reading.
  sum.SetMembers({2, 7});
  sum.Add({Link(2, "eth0", 300, 150), Link(7, "eth1", 50'000'000'000, 40'000'000'000)}, seconds(3));
  EXPECT_EQ(sum.In(), 200);
  EXPECT_EQ(sum.Out(), 50);
  EXPECT_EQ(sum.Members()[1], Rates(7, "eth1", 0, 0));
  sum.Add({Link(2, "eth0", 300, 150), Link(7, "eth1", 50'000'001'000, 40'000'000'000)}, seconds(4));
  EXPECT_EQ(sum.In(), 1200);
  EXPECT_EQ(sum.Members()[1], Rates(7, "eth1", 1000, 0));

  // It vanishes before the list is rebuilt: nothing moved on it.
  sum.Add({Link(2, "eth0", 400, 150)}, seconds(5));
  EXPECT_EQ(sum.In(), 1300);
  EXPECT_EQ(sum.Members()[1], Rates(7, "eth1", 0, 0));
  // The rebuilt list leaves it out; the total stays where it was.
  sum.SetMembers({2});
  sum.Add({Link(2, "eth0", 500, 250)}, seconds(6));
  EXPECT_EQ(sum.In(), 1400);
  EXPECT_EQ(sum.Out(), 150);
}

TEST(LinkSum, AMemberWhoseCounterWentDownStartsAgainAlone) {
  TLinkSum sum;
  sum.SetMembers({2, 3});
  sum.Add({Link(2, "eth0", 5000, 5000), Link(3, "eth1", 100, 100)}, seconds(1));
  // eth0 was reset (its received counter went down): its reading restarts,
  // eth1 counts on.
  sum.Add({Link(2, "eth0", 10, 6000), Link(3, "eth1", 300, 100)}, seconds(2));
  EXPECT_EQ(sum.In(), 200);
  EXPECT_EQ(sum.Out(), 0);
  EXPECT_EQ(sum.Members()[0], Rates(2, "eth0", 0, 0));
  sum.Add({Link(2, "eth0", 40, 6010), Link(3, "eth1", 300, 100)}, seconds(3));
  EXPECT_EQ(sum.In(), 230);
  EXPECT_EQ(sum.Out(), 10);
  // A rename keeps the device's reading and shows its new name.
  sum.Add({Link(2, "lan0", 50, 6010), Link(3, "eth1", 300, 100)}, seconds(4));
  EXPECT_EQ(sum.In(), 240);
  EXPECT_EQ(sum.Members()[0], Rates(2, "lan0", 10, 0));
}

TEST(LinkSum, PhysicalMembersAreThePhysicalLinksNotExcluded) {
  const std::vector<TLink> links = {Link(1, "lo", 0, 0), Link(2, "eth0", 0, 0),
                                    Link(3, "eth1", 0, 0), Link(4, "wg0", 0, 0),
                                    Link(5, "wlan0", 0, 0)};
  const std::vector<TLinkVerdict> verdicts = {{false, "loopback"},
                                              {true, "device"},
                                              {true, "device"},
                                              {false, "wireguard"},
                                              {true, "wireless"}};
  EXPECT_EQ(PhysicalMembers(links, verdicts, {}), (std::vector<std::int32_t>{2, 3, 5}));
  // Excluded by name; a name that is not there, or not physical, changes nothing.
  EXPECT_EQ(PhysicalMembers(links, verdicts, {"eth1", "gone0", "wg0"}),
            (std::vector<std::int32_t>{2, 5}));
}

}  // namespace
