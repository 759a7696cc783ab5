// SPDX-License-Identifier: MIT
// Route netlink requests behind the statistics library: the interface list,
// the default routes and one interface's counters.
#ifndef IFMETER_LINUX_NETLINK_H
#define IFMETER_LINUX_NETLINK_H

#include <linux/netlink.h>
#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "ifmeter/linux/NetlinkSocket.h"

namespace ifmeter {

constexpr int kNameSize = 16;  // IFNAMSIZ, the kernel's limit with the NUL

struct TLinkInfo {
  int32_t Index = 0;  // kernel ifindex
  char Name[kNameSize] = {};
  uint8_t Address[6] = {};
  int32_t MTU = 0;
  bool Loopback = false;
};

struct TCounters {
  int64_t In = 0;
  int64_t Out = 0;
};

enum class TReadResult { Ok, Gone, Failed };

// One NETLINK_ROUTE socket, opened once and kept, with a receive buffer
// allocated up front so that reading counters allocates nothing.
class TNetlink {
 public:
  TNetlink() = default;
  TNetlink(const TNetlink&) = delete;
  TNetlink& operator=(const TNetlink&) = delete;

  bool IsOpen() const { return FSocket.IsOpen(); }
  // Every interface of the calling thread's network namespace.
  bool ListLinks(std::vector<TLinkInfo>& links);
  // The ifindex of the main table's best default route of the family
  // (AF_INET or AF_INET6), or 0 when there is none.
  int32_t DefaultRouteIndex(int family);
  // Reads the counters of ifindex `link.Index`; Gone when that interface no
  // longer exists or the index now belongs to another one (name or hardware
  // address differ).
  // Asks for the 64-bit statistics alone (RTM_GETSTATS), a small answer the
  // kernel builds cheaply, and checks the index's name with one ioctl; a
  // kernel without RTM_GETSTATS gets the whole link message instead.
  TReadResult ReadCounters(const TLinkInfo& link, TCounters& counters);
  // Reads as on a kernel without RTM_GETSTATS (tests).
  void UseLinkRequests() { FStatsWork = false; }

 private:
  enum class TStatsResult { Ok, Gone, Failed, Unsupported };
  TStatsResult ReadStats(const TLinkInfo& link, TCounters& counters);
  TReadResult ReadLink(const TLinkInfo& link, TCounters& counters);
  // Sends a one-message request and finds its answer in what arrives.
  bool Ask(nlmsghdr& request, TMessage& reply);

  TNetlinkSocket FSocket{NETLINK_ROUTE};
  bool FStatsWork = true;
};

}  // namespace ifmeter

#endif
