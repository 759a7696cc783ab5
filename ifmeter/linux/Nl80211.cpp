// SPDX-License-Identifier: MIT
#include "ifmeter/linux/Nl80211.h"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>

#include <cstring>
#include <vector>

#include "ifmeter/linux/NetlinkSocket.h"
#include "ifmeter/linux/Nl80211Reply.h"

namespace ifmeter {

namespace {

std::vector<char> Attribute(uint16_t type, const void* value, size_t size) {
  std::vector<char> bytes(NLA_ALIGN(NLA_HDRLEN + size), 0);
  nlattr header{};
  header.nla_len = static_cast<uint16_t>(NLA_HDRLEN + size);
  header.nla_type = type;
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + NLA_HDRLEN, value, size);
  return bytes;
}

// Sends one generic netlink request to the kernel: family, flags, command
// and attributes (already encoded, padded), with a fresh sequence number,
// which it returns; 0 when the request could not be sent.
uint32_t Send(TNetlinkSocket& socket, uint16_t family, uint16_t flags, uint8_t command,
              const std::vector<char>& attributes) {
  std::vector<char> request(NLMSG_LENGTH(GENL_HDRLEN) + attributes.size(), 0);
  nlmsghdr header{};
  header.nlmsg_len = static_cast<uint32_t>(request.size());
  header.nlmsg_type = family;
  header.nlmsg_flags = static_cast<uint16_t>(NLM_F_REQUEST | flags);
  header.nlmsg_seq = socket.NextSequence();
  genlmsghdr generic{};
  generic.cmd = command;
  generic.version = 1;
  std::memcpy(request.data(), &header, sizeof header);
  std::memcpy(request.data() + NLMSG_HDRLEN, &generic, sizeof generic);
  if (!attributes.empty())
    std::memcpy(request.data() + NLMSG_LENGTH(GENL_HDRLEN), attributes.data(), attributes.size());
  return socket.Send(request.data(), header.nlmsg_len) ? header.nlmsg_seq : 0;
}

uint16_t FamilyId(TNetlinkSocket& socket, const char* name) {
  const uint32_t sequence = Send(socket, GENL_ID_CTRL, 0, CTRL_CMD_GETFAMILY,
                                 Attribute(CTRL_ATTR_FAMILY_NAME, name, std::strlen(name) + 1));
  if (sequence == 0) return 0;
  // The answer (or the error) is one datagram; a late one of no other
  // request can be on this fresh socket, but stay strict.
  for (int datagram = 0; datagram < 4; ++datagram) {
    bool truncated = false;
    const ssize_t size = socket.Receive(truncated);
    if (size < 0 || truncated) return 0;
    TMessage reply{};
    if (!FindReply(socket.Buffer(), static_cast<size_t>(size), sequence, reply)) continue;
    return FamilyIdFromReply(socket.Buffer(), static_cast<size_t>(size), sequence);
  }
  return 0;
}

}  // namespace

uint16_t GenericFamilyId(const char* name) {
  if (name == nullptr || *name == '\0' || std::strlen(name) >= GENL_NAMSIZ) return 0;
  TNetlinkSocket socket(NETLINK_GENERIC);
  return socket.IsOpen() ? FamilyId(socket, name) : 0;
}

int64_t ReadWifiBitrate(int32_t ifindex) {
  if (ifindex <= 0) return 0;
  TNetlinkSocket socket(NETLINK_GENERIC);
  if (!socket.IsOpen()) return 0;
  const uint16_t family = FamilyId(socket, NL80211_GENL_NAME);
  if (family == 0) return 0;
  const uint32_t index = static_cast<uint32_t>(ifindex);
  const uint32_t sequence = Send(socket, family, NLM_F_DUMP, NL80211_CMD_GET_STATION,
                                 Attribute(NL80211_ATTR_IFINDEX, &index, sizeof index));
  if (sequence == 0) return 0;
  // Asked once: an answer that is not whole, or none within the socket's
  // timeout, gives no rate this time.
  TStationDump dump(sequence, family, ifindex);
  while (!dump.Finished()) {
    bool truncated = false;
    const ssize_t size = socket.Receive(truncated);
    if (size < 0) return 0;
    dump.Feed(socket.Buffer(), static_cast<size_t>(size), truncated);
  }
  return dump.Bitrate();
}

}  // namespace ifmeter
