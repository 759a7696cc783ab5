// SPDX-License-Identifier: MIT
#include "apptraffic/SockDiag.h"

#include <linux/inet_diag.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "ifmeter/linux/NetlinkSocket.h"

namespace {

using ifmeter::TAttribute;
using ifmeter::TMessage;

// The TCP states of the kernel's enum (include/net/tcp_states.h).
enum : unsigned {
  kEstablished = 1,
  kSynSent,
  kSynRecv,
  kFinWait1,
  kFinWait2,
  kTimeWait,
  kClose,
  kCloseWait,
  kLastAck,
  kListen,
  kClosing,
  kNewSynRecv,
};

const std::uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

}  // namespace

std::uint32_t TcpStatesWithBytes() {
  std::uint32_t states = 0;
  for (unsigned s :
       {kEstablished, kSynSent, kFinWait1, kFinWait2, kClose, kCloseWait, kLastAck, kClosing})
    states |= 1u << s;
  return states;
}

bool ParseTcpMessage(const TMessage& message, TTcpSocket& socket) {
  if (message.Header.nlmsg_type != SOCK_DIAG_BY_FAMILY ||
      message.PayloadSize < sizeof(inet_diag_msg))
    return false;
  inet_diag_msg diag;
  std::memcpy(&diag, message.Payload, sizeof diag);
  if (diag.idiag_family != AF_INET && diag.idiag_family != AF_INET6) return false;
  socket = TTcpSocket{};
  socket.Cookie =
      static_cast<std::uint64_t>(diag.id.idiag_cookie[1]) << 32 | diag.id.idiag_cookie[0];
  socket.Inode = diag.idiag_inode;
  socket.Uid = diag.idiag_uid;
  socket.Interface = diag.id.idiag_if;
  socket.State = diag.idiag_state;
  std::memcpy(socket.Local.data(), diag.id.idiag_src, 16);
  std::memcpy(socket.Remote.data(), diag.id.idiag_dst, 16);
  if (diag.idiag_family == AF_INET) {
    socket.V4 = true;
  } else if (std::memcmp(socket.Local.data(), kMappedPrefix, 12) == 0) {
    // A dual-stack socket talking IPv4: its addresses are IPv4 ones.
    socket.V4 = true;
    std::memmove(socket.Local.data(), socket.Local.data() + 12, 4);
    std::memmove(socket.Remote.data(), socket.Remote.data() + 12, 4);
    std::memset(socket.Local.data() + 4, 0, 12);
    std::memset(socket.Remote.data() + 4, 0, 12);
  }
  ifmeter::ForEachAttributeAfter(
      message.Payload, message.PayloadSize, sizeof(inet_diag_msg),
      [&](unsigned type, TAttribute attribute) {
        if (type != INET_DIAG_INFO) return;
        // tcp_info grows with kernel versions; the counters sit at fixed
        // offsets, so a longer one from a newer kernel reads the same.
        socket.HasBytes =
            ifmeter::ReadField(attribute, offsetof(tcp_info, tcpi_bytes_received),
                               socket.Received) &&
            ifmeter::ReadField(attribute, offsetof(tcp_info, tcpi_bytes_acked), socket.Sent);
        if (!socket.HasBytes) socket.Received = socket.Sent = 0;
      });
  return true;
}

bool DumpTcpSockets(ifmeter::TNetlinkSocket& netlink, int family,
                    std::vector<TTcpSocket>& sockets) {
  ifmeter::TDumpRequest<inet_diag_req_v2> request(SOCK_DIAG_BY_FAMILY);
  request.Body.sdiag_family = static_cast<std::uint8_t>(family);
  request.Body.sdiag_protocol = IPPROTO_TCP;
  request.Body.idiag_ext = 1u << (INET_DIAG_INFO - 1);
  request.Body.idiag_states = TcpStatesWithBytes();
  const std::size_t first = sockets.size();
  const bool ok = netlink.Dump(
      request.Header, [&] { sockets.resize(first); },
      [&](const TMessage& message) {
        TTcpSocket socket;
        if (ParseTcpMessage(message, socket) && socket.Inode != 0) sockets.push_back(socket);
      });
  if (ok) return true;
  sockets.resize(first);
  // A kernel without the family (IPv6 left out of it) has none of its
  // sockets: that is an answer, not a failure.
  const int error = netlink.LastError();
  return error == -ENOENT || error == -EAFNOSUPPORT;
}
