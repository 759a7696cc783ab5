// SPDX-License-Identifier: MIT
#include "apptraffic/Addresses.h"

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "ifmeter/linux/NetlinkSocket.h"

using ifmeter::TAttribute;
using ifmeter::TMessage;

bool ParseAddressMessage(const TMessage& message, TAddress& address) {
  // The size is checked before the copy below, which would otherwise read past a short payload.
  if (message.Header.nlmsg_type != RTM_NEWADDR || message.PayloadSize < sizeof(ifaddrmsg))
    return false;
  ifaddrmsg info;
  std::memcpy(&info, message.Payload, sizeof info);
  if (info.ifa_family != AF_INET && info.ifa_family != AF_INET6) return false;
  const std::size_t size = info.ifa_family == AF_INET ? 4 : 16;
  TAttribute local, any;
  ifmeter::ForEachAttributeAfter(message.Payload, message.PayloadSize, sizeof(ifaddrmsg),
                                 [&](unsigned type, TAttribute attribute) {
                                   if (type == IFA_LOCAL) local = attribute;
                                   if (type == IFA_ADDRESS) any = attribute;
                                 });
  const TAttribute& chosen = local.Data != nullptr ? local : any;
  // An attribute shorter than the family's address is refused, so the copy below stays inside it.
  if (chosen.Data == nullptr || chosen.Size < size) return false;
  // Clears what the caller passed in: an IPv4 address fills only 4 bytes, and Watched compares all
  // 16, so the rest must be zero.
  address = TAddress{};
  address.Index = static_cast<std::int32_t>(info.ifa_index);
  address.V4 = info.ifa_family == AF_INET;
  std::memcpy(address.Bytes.data(), chosen.Data, size);
  return true;
}

bool DumpAddresses(ifmeter::TNetlinkSocket& route, std::vector<TAddress>& addresses) {
  ifmeter::TDumpRequest<ifaddrmsg> request(RTM_GETADDR);
  request.Body.ifa_family = AF_UNSPEC;
  // The first callback empties the list, the second appends; messages that do not parse are passed
  // over.
  return route.Dump(
      request.Header, [&] { addresses.clear(); },
      [&](const TMessage& message) {
        TAddress address;
        if (ParseAddressMessage(message, address)) addresses.push_back(address);
      });
}

namespace {

bool IsLoopbackAddress(bool v4, const std::array<std::uint8_t, 16>& a) {
  if (v4) return a[0] == 127;
  static const std::array<std::uint8_t, 16> kOne = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return a == kOne;
}

}  // namespace

// Replaces the whole picture. Names are turned into indexes here, so Watched compares numbers
// only; a watched name that no link bears adds nothing.
void TInterfaceMap::Set(const std::vector<TAddress>& addresses, const std::vector<TLinkName>& links,
                        const std::vector<std::string>& watched) {
  FAddresses = addresses;
  FWatched.clear();
  FLoopback.clear();
  for (const TLinkName& link : links) {
    if (std::find(watched.begin(), watched.end(), link.Name) != watched.end())
      FWatched.push_back(link.Index);
    if (link.Loopback) FLoopback.push_back(link.Index);
  }
}

bool TInterfaceMap::IsWatched(std::int32_t index) const {
  return std::find(FWatched.begin(), FWatched.end(), index) != FWatched.end();
}

bool TInterfaceMap::Watched(const TTcpSocket& socket) const {
  const auto own = [&](const std::array<std::uint8_t, 16>& bytes) {
    return std::any_of(FAddresses.begin(), FAddresses.end(),
                       [&](const TAddress& a) { return a.V4 == socket.V4 && a.Bytes == bytes; });
  };
  if (IsLoopbackAddress(socket.V4, socket.Local) || own(socket.Remote))
    return std::any_of(FLoopback.begin(), FLoopback.end(),
                       [&](std::int32_t index) { return IsWatched(index); });
  // 0 means bound to no interface; the local address decides then.
  if (socket.Interface != 0) return IsWatched(static_cast<std::int32_t>(socket.Interface));
  // Where two interfaces hold the same address, one of them being watched is enough.
  return std::any_of(FAddresses.begin(), FAddresses.end(), [&](const TAddress& a) {
    return a.V4 == socket.V4 && a.Bytes == socket.Local && IsWatched(a.Index);
  });
}
