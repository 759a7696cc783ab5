// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The default route's gateway and interface from /proc/net/route, and a
// neighbour's hardware address from /proc/net/arp. The parsers take the
// files' text; Read* open the files. No Qt.
struct TDefaultRoute {
  std::string Gateway;    // dotted IPv4; "" when there is no default route
  std::string Interface;  // the route's interface
};
TDefaultRoute ParseDefaultRoute(std::string_view procNetRoute);
TDefaultRoute ReadDefaultRoute();

// The hardware address of ip in the neighbour table; zeros when absent.
std::array<std::uint8_t, 6> ParseNeighbourAddress(std::string_view procNetArp,
                                                  const std::string& ip);
std::array<std::uint8_t, 6> ReadNeighbourAddress(const std::string& ip);

// A host name or address made into a dotted IPv4 address; "" when it does
// not resolve.
std::string ResolveIpv4(const std::string& host);
