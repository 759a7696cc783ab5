// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "apptraffic/SockDiag.h"
#include "ifmeter/linux/NetlinkReply.h"

namespace ifmeter {
class TNetlinkSocket;
}

// One address an interface holds.
struct TAddress {
  std::int32_t Index = 0;
  bool V4 = false;
  std::array<std::uint8_t, 16> Bytes{};  // network order; IPv4 in the first 4
};

// One RTM_NEWADDR message into address; false for anything else. The local
// address (IFA_LOCAL) is taken where there is one: on point-to-point links
// IFA_ADDRESS names the far end.
bool ParseAddressMessage(const ifmeter::TMessage& message, TAddress& address);

// Every address of this network namespace, IPv4 and IPv6, in one dump.
bool DumpAddresses(ifmeter::TNetlinkSocket& route, std::vector<TAddress>& addresses);

struct TLinkName {
  std::int32_t Index = 0;
  std::string Name;
  bool Loopback = false;
};

// Which sockets travel over the watched interfaces, decided by addresses:
// - a socket on a loopback address (127.0.0.0/8, ::1), or talking to an
//   address of this machine, stays on the loopback interface;
// - a socket bound to an interface (SO_BINDTODEVICE, or an IPv6 link-local
//   address, which is scoped to one) is on that one;
// - otherwise it is on the interface that holds its local address.
// A socket whose local address no interface holds (any more) is on none.
class TInterfaceMap {
 public:
  void Set(const std::vector<TAddress>& addresses, const std::vector<TLinkName>& links,
           const std::vector<std::string>& watched);
  bool Watched(const TTcpSocket& socket) const;

 private:
  bool IsWatched(std::int32_t index) const;

  std::vector<TAddress> FAddresses;
  std::vector<std::int32_t> FWatched;
  std::vector<std::int32_t> FLoopback;
};
