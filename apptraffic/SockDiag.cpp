// SPDX-License-Identifier: MIT
#include "apptraffic/SockDiag.h"

#include <linux/inet_diag.h>
#include <linux/rtnetlink.h>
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
  // Only the first value is written out and the rest count up from it, so the order carries the
  // meaning: kFinWait2 is 5, kClosing 11. The values serve as bit numbers in the state masks and
  // are compared with idiag_state, so none may be moved or left out.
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

// The first 12 bytes of an IPv4-mapped IPv6 address, ::ffff:a.b.c.d; the IPv4 address is the last
// 4.
const std::uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

}  // namespace

// Bit n stands for state n, the form idiag_states takes: kFinWait1 (4) sets 16, and the seven
// states together give 0xBB2.
std::uint32_t TcpStatesWithBytes() {
  std::uint32_t states = 0;
  for (unsigned s : {kEstablished, kFinWait1, kFinWait2, kClose, kCloseWait, kLastAck, kClosing})
    states |= 1u << s;
  return states;
}

// A refused message leaves socket as it was; an accepted one overwrites all of it. UDP replies are
// parsed here too, and as their request asks for no extension, the counters stay at zero.
bool ParseTcpMessage(const TMessage& message, TTcpSocket& socket) {
  if (message.Header.nlmsg_type != SOCK_DIAG_BY_FAMILY ||
      message.PayloadSize < sizeof(inet_diag_msg))
    return false;
  inet_diag_msg diag;
  std::memcpy(&diag, message.Payload, sizeof diag);
  if (diag.idiag_family != AF_INET && diag.idiag_family != AF_INET6) return false;
  socket = TTcpSocket{};
  // The kernel hands the cookie over as two 32-bit halves, the low one first: {5, 1} becomes
  // 0x100000005.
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
        std::uint64_t acked = 0, sent = 0, retransmitted = 0;
        socket.HasBytes =
            ifmeter::ReadField(attribute, offsetof(tcp_info, tcpi_bytes_received),
                               socket.Received) &&
            ifmeter::ReadField(attribute, offsetof(tcp_info, tcpi_bytes_acked), acked);
        // Leaving here keeps both counters at zero whenever HasBytes is false, and skips the FIN
        // correction below.
        if (!socket.HasBytes) {
          socket.Received = socket.Sent = 0;
          return;
        }
        // Sent 1,500 with 500 retransmitted is 1,000 of payload; the comparison keeps the unsigned
        // difference from wrapping. Without these fields, 101 acknowledged in FIN_WAIT2 gives 100.
        if (ifmeter::ReadField(attribute, offsetof(tcp_info, tcpi_bytes_sent), sent) &&
            ifmeter::ReadField(attribute, offsetof(tcp_info, tcpi_bytes_retrans), retransmitted))
          socket.Sent = sent >= retransmitted ? sent - retransmitted : 0;
        else
          socket.Sent = acked > 0 && socket.State == kFinWait2 ? acked - 1 : acked;
        const bool peerFin =
            socket.State == kCloseWait || socket.State == kLastAck || socket.State == kClosing;
        // The FIN counts as one byte, so a peer that closed without sending anything shows 1 here
        // and ends at 0.
        if (peerFin && socket.Received > 0) --socket.Received;
      });
  return true;
}

namespace {

// The request, and the filter as its attribute, in one buffer aligned for
// the header.
class TDiagRequest {
 public:
  // Lays out header, body and optional filter attribute back to back. The header takes 16 bytes
  // and the body 56, so a request without a filter is 72 bytes; a filter of 8 bytes adds 12 and
  // makes it 84, or 21 words.
  TDiagRequest(int family, int protocol, std::uint8_t extensions, std::uint32_t states,
               const std::vector<std::uint8_t>& filter) {
    const std::size_t attribute = filter.empty() ? 0 : RTA_SPACE(filter.size());
    const std::size_t size = NLMSG_SPACE(sizeof(inet_diag_req_v2)) + attribute;
    // Rounded up to whole words and zeroed, so padding and unset fields go out as zeros.
    FWords.assign((size + 3) / 4, 0);
    auto* bytes = reinterpret_cast<std::uint8_t*>(FWords.data());
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(size);
    header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    std::memcpy(bytes, &header, sizeof header);
    inet_diag_req_v2 body{};
    body.sdiag_family = static_cast<std::uint8_t>(family);
    body.sdiag_protocol = static_cast<std::uint8_t>(protocol);
    body.idiag_ext = extensions;
    body.idiag_states = states;
    std::memcpy(bytes + NLMSG_HDRLEN, &body, sizeof body);
    if (filter.empty()) return;
    rtattr head{};
    // The attribute's length covers its own header and the filter but not the padding, whereas
    // nlmsg_len above includes it. It has 16 bits, which bounds the filter's size.
    head.rta_len = static_cast<unsigned short>(RTA_LENGTH(filter.size()));
    head.rta_type = INET_DIAG_REQ_BYTECODE;
    std::uint8_t* at = bytes + NLMSG_SPACE(sizeof(inet_diag_req_v2));
    std::memcpy(at, &head, sizeof head);
    std::memcpy(at + RTA_LENGTH(0), filter.data(), filter.size());
  }
  // The reference points into FWords, so it is valid only as long as the request lives.
  nlmsghdr& Header() { return *reinterpret_cast<nlmsghdr*>(FWords.data()); }

 private:
  std::vector<std::uint32_t> FWords;
};

bool DumpSockets(ifmeter::TNetlinkSocket& netlink, TDiagRequest& request,
                 std::vector<TTcpSocket>& sockets, bool tcp) {
  // Callers append several families to one vector, so only what lies past this mark belongs to
  // this dump. If it holds 30 sockets and a dump breaks off after 10 more, the restart callback
  // cuts it back to 30, and the repeated answer adds no duplicates.
  const std::size_t first = sockets.size();
  const bool ok = netlink.Dump(
      request.Header(), [&] { sockets.resize(first); },
      [&](const TMessage& message) {
        TTcpSocket socket;
        // TCP's orphans (no inode) are kept: their bytes still count for
        // whoever held them. A UDP socket without an inode is nobody's.
        if (ParseTcpMessage(message, socket) && (tcp || socket.Inode != 0))
          sockets.push_back(socket);
      });
  if (ok) return true;
  sockets.resize(first);
  // A kernel without the family (IPv6 left out of it) has none of its
  // sockets: that is an answer, not a failure.
  const int error = netlink.LastError();
  // By now the partial answer is cut off, so true here means that nothing was added.
  return error == -ENOENT || error == -EAFNOSUPPORT;
}

}  // namespace

bool DumpTcpSockets(ifmeter::TNetlinkSocket& netlink, int family, std::vector<TTcpSocket>& sockets,
                    const std::vector<std::uint8_t>& filter) {
  // Extension n is asked for with bit n - 1; without it the replies carry no tcp_info and HasBytes
  // would stay false.
  TDiagRequest request(family, IPPROTO_TCP, 1u << (INET_DIAG_INFO - 1), TcpStatesWithBytes(),
                       filter);
  return DumpSockets(netlink, request, sockets, true);
}

bool DumpUdpSockets(ifmeter::TNetlinkSocket& netlink, int family, std::vector<TTcpSocket>& sockets,
                    const std::vector<std::uint8_t>& filter) {
  // Unconnected UDP sockets are in CLOSE, connected ones in ESTABLISHED.
  TDiagRequest request(family, IPPROTO_UDP, 0, (1u << kEstablished) | (1u << kClose), filter);
  // The false drops sockets without an inode.
  return DumpSockets(netlink, request, sockets, false);
}
