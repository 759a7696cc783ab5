// SPDX-License-Identifier: MIT
#include "ifmeter/linux/Nl80211.h"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ifmeter/linux/Nl80211Reply.h"

namespace ifmeter {

namespace {

// A station dump comes in batches of at most 32 KiB.
constexpr size_t kBufferSize = 32 * 1024;

// One NETLINK_GENERIC socket for one question; closed with the object.
class TGenericSocket {
 public:
  TGenericSocket() {
    FSocket = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_GENERIC);
    if (FSocket < 0) return;
    // The kernel answers at once; this only keeps a lost answer from
    // holding the caller.
    const timeval timeout{1, 0};
    setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    FBuffer = std::make_unique<char[]>(kBufferSize);
  }
  ~TGenericSocket() {
    if (FSocket >= 0) close(FSocket);
  }
  TGenericSocket(const TGenericSocket&) = delete;
  TGenericSocket& operator=(const TGenericSocket&) = delete;

  bool IsOpen() const { return FSocket >= 0; }
  uint32_t NextSequence() { return ++FSequence; }

  // Sends one request to the kernel: family, flags, command and attributes
  // (already encoded, padded), with sequence `sequence`.
  bool Send(uint16_t family, uint16_t flags, uint8_t command, uint32_t sequence,
            const std::vector<char>& attributes) {
    std::vector<char> request(NLMSG_LENGTH(GENL_HDRLEN) + attributes.size(), 0);
    nlmsghdr header{};
    header.nlmsg_len = static_cast<uint32_t>(request.size());
    header.nlmsg_type = family;
    header.nlmsg_flags = static_cast<uint16_t>(NLM_F_REQUEST | flags);
    header.nlmsg_seq = sequence;
    genlmsghdr generic{};
    generic.cmd = command;
    generic.version = 1;
    std::memcpy(request.data(), &header, sizeof header);
    std::memcpy(request.data() + NLMSG_HDRLEN, &generic, sizeof generic);
    if (!attributes.empty())
      std::memcpy(request.data() + NLMSG_LENGTH(GENL_HDRLEN), attributes.data(), attributes.size());
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return sendto(FSocket, request.data(), request.size(), 0,
                  reinterpret_cast<const sockaddr*>(&kernel),
                  sizeof kernel) == static_cast<ssize_t>(request.size());
  }

  // Receives the next datagram the kernel sent (anything another process
  // sent to this socket is dropped): its size, or -1 on an error or after
  // the timeout. truncated tells whether it was longer than the buffer.
  ssize_t Receive(bool& truncated) {
    for (;;) {
      sockaddr_nl from{};
      iovec part{FBuffer.get(), kBufferSize};
      msghdr message{};
      message.msg_name = &from;
      message.msg_namelen = sizeof from;
      message.msg_iov = &part;
      message.msg_iovlen = 1;
      const ssize_t size = recvmsg(FSocket, &message, 0);
      if (size < 0) return -1;
      if (from.nl_pid != 0) continue;
      truncated = (message.msg_flags & MSG_TRUNC) != 0;
      return size;
    }
  }

  const char* Data() const { return FBuffer.get(); }

 private:
  int FSocket = -1;
  uint32_t FSequence = 0;
  std::unique_ptr<char[]> FBuffer;
};

std::vector<char> Attribute(uint16_t type, const void* value, size_t size) {
  std::vector<char> bytes(NLA_ALIGN(NLA_HDRLEN + size), 0);
  nlattr header{};
  header.nla_len = static_cast<uint16_t>(NLA_HDRLEN + size);
  header.nla_type = type;
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + NLA_HDRLEN, value, size);
  return bytes;
}

uint16_t FamilyId(TGenericSocket& socket, const char* name) {
  const uint32_t sequence = socket.NextSequence();
  if (!socket.Send(GENL_ID_CTRL, 0, CTRL_CMD_GETFAMILY, sequence,
                   Attribute(CTRL_ATTR_FAMILY_NAME, name, std::strlen(name) + 1)))
    return 0;
  // The answer (or the error) is one datagram; a late one of no other
  // request can be on this fresh socket, but stay strict.
  for (int datagram = 0; datagram < 4; ++datagram) {
    bool truncated = false;
    const ssize_t size = socket.Receive(truncated);
    if (size < 0 || truncated) return 0;
    TMessage reply{};
    if (!FindReply(socket.Data(), static_cast<size_t>(size), sequence, reply)) continue;
    return FamilyIdFromReply(socket.Data(), static_cast<size_t>(size), sequence);
  }
  return 0;
}

}  // namespace

uint16_t GenericFamilyId(const char* name) {
  if (name == nullptr || *name == '\0' || std::strlen(name) >= GENL_NAMSIZ) return 0;
  TGenericSocket socket;
  return socket.IsOpen() ? FamilyId(socket, name) : 0;
}

int64_t ReadWifiBitrate(int32_t ifindex) {
  if (ifindex <= 0) return 0;
  TGenericSocket socket;
  if (!socket.IsOpen()) return 0;
  const uint16_t family = FamilyId(socket, NL80211_GENL_NAME);
  if (family == 0) return 0;
  const uint32_t sequence = socket.NextSequence();
  const uint32_t index = static_cast<uint32_t>(ifindex);
  if (!socket.Send(family, NLM_F_DUMP, NL80211_CMD_GET_STATION, sequence,
                   Attribute(NL80211_ATTR_IFINDEX, &index, sizeof index)))
    return 0;
  TStationDump dump(sequence, family, ifindex);
  while (!dump.Finished()) {
    bool truncated = false;
    const ssize_t size = socket.Receive(truncated);
    if (size < 0) return 0;
    dump.Feed(socket.Data(), static_cast<size_t>(size), truncated);
  }
  return dump.Bitrate();
}

}  // namespace ifmeter
