// SPDX-License-Identifier: MIT
// Hand-built netlink datagrams for the tests and the fuzz seeds.
#ifndef IFMETER_TESTS_NETLINKFIXTURES_H
#define IFMETER_TESTS_NETLINKFIXTURES_H

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace netlink_fixtures {

using TBytes = std::vector<char>;

// One message: header, then payload, padded to 4 bytes. lengthDelta makes
// the header lie about its length.
inline TBytes Message(uint16_t type, uint16_t flags, uint32_t sequence, const TBytes& payload = {},
                      int lengthDelta = 0) {
  nlmsghdr header{};
  header.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(payload.size()) + lengthDelta);
  header.nlmsg_type = type;
  header.nlmsg_flags = flags;
  header.nlmsg_seq = sequence;
  TBytes bytes(NLMSG_SPACE(payload.size()), 0);
  std::memcpy(bytes.data(), &header, sizeof header);
  if (!payload.empty()) std::memcpy(bytes.data() + NLMSG_HDRLEN, payload.data(), payload.size());
  return bytes;
}

template <typename T>
TBytes Bytes(const T& value) {
  TBytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// An attribute of `type` carrying `value`, padded.
inline TBytes Attribute(uint16_t type, const TBytes& value) {
  rtattr header{};
  header.rta_len = static_cast<unsigned short>(RTA_LENGTH(value.size()));
  header.rta_type = type;
  TBytes bytes(RTA_SPACE(value.size()), 0);
  std::memcpy(bytes.data(), &header, sizeof header);
  if (!value.empty()) std::memcpy(bytes.data() + RTA_LENGTH(0), value.data(), value.size());
  return bytes;
}

inline TBytes Join(std::initializer_list<TBytes> parts) {
  TBytes all;
  for (const TBytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// An RTM_NEWLINK payload: ifinfomsg with the index and IFLA_IFNAME.
inline TBytes LinkPayload(int index, const std::string& name) {
  ifinfomsg info{};
  info.ifi_index = index;
  TBytes nameBytes(name.begin(), name.end());
  nameBytes.push_back('\0');
  return Join({Bytes(info), Attribute(IFLA_IFNAME, nameBytes)});
}

// An RTM_NEWROUTE payload for a route of family/table with dst_len bits.
inline TBytes RoutePayload(unsigned char family, unsigned char dstLen, uint32_t table,
                           int32_t oif) {
  rtmsg route{};
  route.rtm_family = family;
  route.rtm_dst_len = dstLen;
  route.rtm_table = static_cast<unsigned char>(table < 256 ? table : 0);  // 0: see RTA_TABLE
  route.rtm_type = RTN_UNICAST;
  return Join({Bytes(route), Attribute(RTA_TABLE, Bytes(table)), Attribute(RTA_OIF, Bytes(oif))});
}

inline TBytes Done(uint32_t sequence, int error = 0, uint16_t flags = NLM_F_MULTI) {
  return Message(NLMSG_DONE, flags, sequence, Bytes(error));
}

inline TBytes Error(uint32_t sequence, int error) {
  nlmsgerr payload{};
  payload.error = error;
  return Message(NLMSG_ERROR, 0, sequence, Bytes(payload));
}

}  // namespace netlink_fixtures

#endif
