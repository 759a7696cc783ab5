// SPDX-License-Identifier: MIT
// One netlink socket to the kernel, of any protocol (route, sock_diag,
// generic), with the dump loop every reader shares: ask, read the answer to
// its end, and ask again while the answer is not whole.
#ifndef IFMETER_LINUX_NETLINKSOCKET_H
#define IFMETER_LINUX_NETLINKSOCKET_H

#include <linux/netlink.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ifmeter/linux/NetlinkReply.h"

namespace ifmeter {

class TNetlinkSocket {
 public:
  // Opens and binds a socket of `protocol` (NETLINK_ROUTE, NETLINK_SOCK_DIAG,
  // NETLINK_GENERIC), connected to the kernel.
  explicit TNetlinkSocket(int protocol);
  // Takes over an open, connected socket: a test plays the kernel on the
  // other end of a socket pair.
  static TNetlinkSocket Adopt(int fd);
  ~TNetlinkSocket();
  TNetlinkSocket(TNetlinkSocket&& other) noexcept;
  TNetlinkSocket& operator=(TNetlinkSocket&&) = delete;
  TNetlinkSocket(const TNetlinkSocket&) = delete;
  TNetlinkSocket& operator=(const TNetlinkSocket&) = delete;

  bool IsOpen() const { return FSocket >= 0; }
  // The descriptor, for the interface ioctls any socket of the namespace
  // answers (SIOCGIFNAME); -1 when closed.
  int Fd() const { return FSocket; }
  std::uint32_t NextSequence() { return ++FSequence; }
  bool Send(const void* request, std::uint32_t size);
  // Receives one datagram into Buffer(): its size, or -1 (errno set, EAGAIN
  // when none came within a second); truncated tells whether it was longer
  // than the buffer. On a socket this class opened only the kernel's
  // datagrams arrive: the kernel refuses to deliver another process's to a
  // socket connected to it.
  ssize_t Receive(bool& truncated);
  const char* Buffer() const { return FBuffer.get(); }

  // Sends a dump request (a fresh sequence number each time) and hands each
  // message of its answer to onMessage. An answer that is not whole (see
  // TDumpReader) is asked for again, a few times; onStart runs before each
  // attempt so the caller can drop what an earlier one delivered. False
  // when no complete answer came.
  template <typename FStart, typename F>
  bool Dump(nlmsghdr& request, FStart&& onStart, F&& onMessage);
  // The error code (negative errno) the last attempt of the last Dump ended
  // with, 0 when it ended without one (complete, or lost on the way).
  int LastError() const { return FLastError; }

 private:
  TNetlinkSocket() = default;

  int FSocket = -1;
  std::uint32_t FSequence = 0;
  int FLastError = 0;
  // Left uninitialised: a reply fills only what it needs of the 64 KiB, and
  // the rest never takes memory.
  std::unique_ptr<char[]> FBuffer;
  std::size_t FBufferSize = 0;
};

// A dump request: the netlink header, sized and flagged to ask for a dump of
// `type`, followed by the family's own request, which the caller fills in.
template <typename TBody>
struct TDumpRequest {
  explicit TDumpRequest(std::uint16_t type) {
    Header.nlmsg_len = sizeof *this;
    Header.nlmsg_type = type;
    Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  }

  nlmsghdr Header{};
  TBody Body{};
};

// An interrupted or damaged dump is asked for again this many times in all.
inline constexpr int kDumpAttempts = 4;

template <typename FStart, typename F>
bool TNetlinkSocket::Dump(nlmsghdr& request, FStart&& onStart, F&& onMessage) {
  FLastError = 0;
  if (FSocket < 0) return false;
  for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
    FLastError = 0;
    request.nlmsg_seq = NextSequence();
    if (!Send(&request, request.nlmsg_len)) return false;
    onStart();
    TDumpReader reader(request.nlmsg_seq);
    bool lost = false;
    while (!reader.Finished()) {
      bool truncated = false;
      const ssize_t received = Receive(truncated);
      if (received < 0 && errno == ENOBUFS) {
        // The socket overflowed: some of the answer is lost, read on to its end.
        lost = true;
        continue;
      }
      if (received <= 0) return false;
      reader.Feed(FBuffer.get(), static_cast<std::size_t>(received), truncated, onMessage);
    }
    FLastError = reader.Error();
    if (reader.Complete() && !lost) return true;
  }
  return false;
}

}  // namespace ifmeter

#endif
