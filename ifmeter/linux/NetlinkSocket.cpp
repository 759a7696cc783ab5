// SPDX-License-Identifier: MIT
#include "ifmeter/linux/NetlinkSocket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace ifmeter {

namespace {

// Large enough for a whole dump batch, which the kernel sizes to at most 32 KiB.
constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

TNetlinkSocket::TNetlinkSocket(int protocol) {
  FSocket = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, protocol);
  if (FSocket < 0) return;
  // The kernel answers at once; the timeout only keeps a caller from hanging
  // on a reply that was lost.
  timeval timeout{1, 0};
  setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  // Connected to the kernel: only its datagrams arrive, and send() needs no
  // address.
  if (bind(FSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(FSocket, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) != 0) {
    close(FSocket);
    FSocket = -1;
    return;
  }
  // Let the kernel check our requests strictly and honour their filters
  // (route dumps of one table); older kernels refuse the option and send
  // everything, which the callers filter anyway.
  const int on = 1;
  setsockopt(FSocket, SOL_NETLINK, NETLINK_GET_STRICT_CHK, &on, sizeof on);
  FBuffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  FBufferSize = kBufferSize;
}

TNetlinkSocket TNetlinkSocket::Adopt(int fd) {
  TNetlinkSocket adopted;
  adopted.FSocket = fd;
  adopted.FBuffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  adopted.FBufferSize = kBufferSize;
  return adopted;
}

TNetlinkSocket::TNetlinkSocket(TNetlinkSocket&& other) noexcept
    : FSocket(other.FSocket),
      FSequence(other.FSequence),
      FBuffer(std::move(other.FBuffer)),
      FBufferSize(other.FBufferSize) {
  other.FSocket = -1;
}

TNetlinkSocket::~TNetlinkSocket() {
  if (FSocket >= 0) close(FSocket);
}

bool TNetlinkSocket::Send(const void* request, std::uint32_t size) {
  ssize_t sent;
  do {
    sent = send(FSocket, request, size, 0);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(size);
}

ssize_t TNetlinkSocket::Receive(bool& truncated) {
  for (;;) {
    // MSG_TRUNC: the datagram's whole length, even when it did not fit.
    const ssize_t received = recv(FSocket, FBuffer.get(), FBufferSize, MSG_TRUNC);
    if (received < 0 && errno == EINTR) continue;
    truncated = received > static_cast<ssize_t>(FBufferSize);
    return truncated ? static_cast<ssize_t>(FBufferSize) : received;
  }
}

}  // namespace ifmeter
