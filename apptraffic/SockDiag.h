// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ifmeter/linux/NetlinkReply.h"

namespace ifmeter {
class TNetlinkSocket;
}

// One socket of a sock_diag dump (TCP, or UDP without counters): who owns
// it, where it is bound, and the payload bytes it moved so far.
struct TTcpSocket {
  std::uint64_t Cookie = 0;
  std::uint32_t Inode = 0;  // 0: no file holds it any more (its program closed it)
  std::uint32_t Uid = 0;
  std::uint32_t Interface = 0;  // the index it is bound to (or scoped to), 0: none
  std::uint8_t State = 0;
  bool V4 = false;  // the addresses are IPv4 (an IPv4-mapped IPv6 address too)
  // Network order; IPv4 addresses take the first 4 bytes.
  std::array<std::uint8_t, 16> Local{};
  std::array<std::uint8_t, 16> Remote{};
  bool HasBytes = false;  // the kernel's tcp_info reaches its byte counters
  // Payload only: the SYN and the FINs take sequence space the kernel's
  // counters partly include, and are left out.
  std::uint64_t Received = 0;  // tcpi_bytes_received, less the peer's FIN
  std::uint64_t Sent = 0;      // tcpi_bytes_sent less tcpi_bytes_retrans
};

// One SOCK_DIAG_BY_FAMILY message of an inet_diag dump into socket; false
// for a message that is not one (another type, too short, not TCP's
// family). Without tcp_info, or with one too short to hold the byte
// counters (kernels before 4.1), HasBytes stays false. The kernel counts
// the peer's FIN in bytes_received once it arrived (CLOSE_WAIT, LAST_ACK,
// CLOSING), and leaves the SYN and FIN out of bytes_sent; kernels before
// 4.19 have no bytes_sent, and there bytes_acked stands in, which holds the
// connecting end's SYN and an acknowledged FIN of ours (FIN_WAIT2).
bool ParseTcpMessage(const ifmeter::TMessage& message, TTcpSocket& socket);

// The states whose sockets carry payload: every one but listening, SYN_SENT
// (nothing moved yet), and the kernel's light stand-ins of TIME_WAIT and
// SYN_RECV, which have neither an inode nor tcp_info. The states after its
// program closed a socket (FIN_WAIT1/2, CLOSING, LAST_ACK) still have it.
std::uint32_t TcpStatesWithBytes();

// Appends every TCP socket of `family` (AF_INET or AF_INET6) of this
// network namespace to sockets, in one dump over a NETLINK_SOCK_DIAG
// socket; an interrupted dump is asked for again. filter, when not empty,
// is an INET_DIAG_REQ_BYTECODE program (see DiagFilter.h) the kernel runs on
// each socket. False when no complete answer came (sockets then holds
// nothing of this family); a kernel without the family gives none of its
// sockets, and true.
bool DumpTcpSockets(ifmeter::TNetlinkSocket& socket, int family, std::vector<TTcpSocket>& sockets,
                    const std::vector<std::uint8_t>& filter = {});
// The same for UDP sockets, which carry no counters (HasBytes false): who
// holds which, no more.
bool DumpUdpSockets(ifmeter::TNetlinkSocket& socket, int family, std::vector<TTcpSocket>& sockets,
                    const std::vector<std::uint8_t>& filter = {});
