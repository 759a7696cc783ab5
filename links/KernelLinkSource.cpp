// SPDX-License-Identifier: MIT
// The kernel's side of ILinkSource: one RTM_GETLINK dump per Read over one
// NETLINK_ROUTE socket, opened once and kept.
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "links/LinkDump.h"
#include "links/Links.h"

namespace {

// The kernel sizes a dump's datagrams to at most 32 KiB; twice that is room.
constexpr std::size_t kBufferSize = 64 * 1024;
// An interrupted or damaged dump is asked for again this many times in all.
constexpr int kDumpAttempts = 4;

class TKernelLinkSource final : public ILinkSource {
 public:
  TKernelLinkSource() {
    FSocket = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (FSocket < 0) return;
    // The kernel answers at once; the timeout only keeps a lost reply from
    // hanging the caller.
    timeval timeout{1, 0};
    setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (bind(FSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      close(FSocket);
      FSocket = -1;
      return;
    }
    FBuffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  }
  ~TKernelLinkSource() override {
    if (FSocket >= 0) close(FSocket);
  }
  TKernelLinkSource(const TKernelLinkSource&) = delete;
  TKernelLinkSource& operator=(const TKernelLinkSource&) = delete;

  bool Read(std::vector<TLink>& links) override {
    if (FSocket < 0) return false;
    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
      TLinkDump dump(++FSequence);
      // The last answer's size: a steady list grows the vector once.
      dump.Links().reserve(FLastCount);
      if (!Ask(FSequence) || !Receive(dump)) return false;
      if (!dump.Complete()) continue;
      std::vector<TLink>& got = dump.Links();
      // Newer kernels send in index order, older ones by hash bucket.
      std::sort(got.begin(), got.end(),
                [](const TLink& a, const TLink& b) { return a.Index < b.Index; });
      FLastCount = got.size();
      links.swap(got);
      return true;
    }
    return false;
  }

 private:
  bool Ask(std::uint32_t sequence) {
    struct {
      nlmsghdr Header;
      ifinfomsg Info;
    } request{};
    request.Header.nlmsg_len = sizeof request;
    request.Header.nlmsg_type = RTM_GETLINK;
    request.Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.Header.nlmsg_seq = sequence;
    request.Info.ifi_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do {
      sent = sendto(FSocket, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                    sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(sizeof request);
  }

  // Reads datagrams until the dump's end; false when the socket fails (the
  // dump is then of no use). A lost datagram leaves the dump incomplete.
  bool Receive(TLinkDump& dump) {
    bool lost = false;
    while (!dump.Finished()) {
      // MSG_TRUNC: the datagram's whole length, even where it did not fit.
      const ssize_t received = recv(FSocket, FBuffer.get(), kBufferSize, MSG_TRUNC);
      if (received < 0 && errno == EINTR) continue;
      if (received < 0 && errno == ENOBUFS) {
        lost = true;  // the socket overflowed: read on to the end, then ask again
        continue;
      }
      if (received <= 0) return false;
      const bool truncated = static_cast<std::size_t>(received) > kBufferSize;
      dump.Feed(FBuffer.get(), truncated ? kBufferSize : static_cast<std::size_t>(received),
                truncated || lost);
    }
    return true;
  }

  int FSocket = -1;
  std::uint32_t FSequence = 0;
  std::unique_ptr<char[]> FBuffer;
  std::size_t FLastCount = 0;
};

}  // namespace

std::unique_ptr<ILinkSource> MakeKernelLinkSource() {
  return std::make_unique<TKernelLinkSource>();
}
