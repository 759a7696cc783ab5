// SPDX-License-Identifier: MIT
#include "router/Gateway.h"

#include <gtest/gtest.h>

namespace {

// Parses literal text in the layout of Linux's /proc/net/route and /proc/net/arp, so the results
// do not depend on the network of the host that runs the tests.
TEST(Gateway, TheDefaultRouteWithTheLowestMetric) {
  // Addresses are hex with the lowest byte first: 0100000A read backwards is 0A 00 00 01,
  // 10.0.0.1. That row wins with metric 100 against 600 although it comes second; the last row has
  // a destination, so it is no default route.
  const char* route =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
      "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
      "eth0\t0000000A\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
  const TDefaultRoute found = ParseDefaultRoute(route);
  EXPECT_EQ(found.Gateway, "10.0.0.1");
  EXPECT_EQ(found.Interface, "eth0");
  // A default route without a gateway (a point-to-point link) gives none.
  EXPECT_EQ(ParseDefaultRoute("Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
                              "ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\n")
                .Gateway,
            "");
  EXPECT_EQ(ParseDefaultRoute("").Gateway, "");
}

TEST(Gateway, NeighbourAddressOnlyOfACompleteEntry) {
  const char* arp =
      "IP address       HW type     Flags       HW address            Mask     Device\n"
      "10.0.0.1         0x1         0x2         aa:bb:cc:dd:ee:0f     *        eth0\n"
      "10.0.0.7         0x1         0x0         00:00:00:00:00:00     *        eth0\n";
  EXPECT_EQ(ParseNeighbourAddress(arp, "10.0.0.1"),
            (std::array<std::uint8_t, 6>{0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0x0f}));
  // Flags 0x0 marks an unresolved entry; six zero bytes stand for that and for an address not
  // listed at all.
  EXPECT_EQ(ParseNeighbourAddress(arp, "10.0.0.7"), (std::array<std::uint8_t, 6>{}));
  EXPECT_EQ(ParseNeighbourAddress(arp, "10.0.0.2"), (std::array<std::uint8_t, 6>{}));
}

}  // namespace
