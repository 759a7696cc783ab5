// SPDX-License-Identifier: MIT
// The kernel's side of ILinkSource: one RTM_GETLINK dump per Read over one
// NETLINK_ROUTE socket, opened once and kept.
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "ifmeter/linux/NetlinkSocket.h"
#include "links/LinkDump.h"
#include "links/Links.h"

namespace {

class TKernelLinkSource final : public ILinkSource {
 public:
  bool Read(std::vector<TLink>& links) override {
    if (!FSocket.IsOpen()) return false;
    for (int attempt = 0; attempt < ifmeter::kDumpAttempts; ++attempt) {
      TLinkDump dump(FSocket.NextSequence());
      // The last answer's size: a steady list grows the vector once.
      dump.Links().reserve(FLastCount);
      if (!Ask(dump) || !Receive(dump)) return false;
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
  bool Ask(const TLinkDump& dump) {
    ifmeter::TDumpRequest<ifinfomsg> request(RTM_GETLINK);
    request.Header.nlmsg_seq = dump.Sequence();
    request.Body.ifi_family = AF_UNSPEC;
    return FSocket.Send(&request, sizeof request);
  }

  // Reads datagrams until the dump's end; false when the socket fails (the
  // dump is then of no use). A lost datagram leaves the dump incomplete.
  bool Receive(TLinkDump& dump) {
    bool lost = false;
    while (!dump.Finished()) {
      bool truncated = false;
      const ssize_t received = FSocket.Receive(truncated);
      if (received < 0 && errno == ENOBUFS) {
        lost = true;  // the socket overflowed: read on to the end, then ask again
        continue;
      }
      if (received <= 0) return false;
      dump.Feed(FSocket.Buffer(), static_cast<std::size_t>(received), truncated || lost);
    }
    return true;
  }

  ifmeter::TNetlinkSocket FSocket{NETLINK_ROUTE};
  std::size_t FLastCount = 0;
};

}  // namespace

std::unique_ptr<ILinkSource> MakeKernelLinkSource() {
  return std::make_unique<TKernelLinkSource>();
}
