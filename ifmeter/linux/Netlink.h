// SPDX-License-Identifier: MIT
// Route netlink requests behind the statistics library: the interface list,
// the default routes and one interface's counters.
#ifndef IFMETER_LINUX_NETLINK_H
#define IFMETER_LINUX_NETLINK_H

#include <linux/netlink.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <vector>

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
  TNetlink();
  ~TNetlink();
  TNetlink(const TNetlink&) = delete;
  TNetlink& operator=(const TNetlink&) = delete;

  bool IsOpen() const { return FSocket >= 0; }
  // Every interface of the calling thread's network namespace.
  bool ListLinks(std::vector<TLinkInfo>& links);
  // The ifindex of the main table's best default route of the family
  // (AF_INET or AF_INET6), or 0 when there is none.
  int32_t DefaultRouteIndex(int family);
  // Reads the counters of ifindex `link.Index`; Gone when that interface no
  // longer exists or the index now belongs to another one (name or hardware
  // address differ).
  TReadResult ReadCounters(const TLinkInfo& link, TCounters& counters);

 private:
  bool Send(const void* request, uint32_t size);
  // Receives one datagram into FBuffer: its size, or -1 (errno set);
  // truncated tells whether it was longer than the buffer.
  ssize_t Receive(bool& truncated);
  // Sends a dump request (a fresh sequence number each time) and hands each
  // message of its answer to onMessage. An answer that is not whole (see
  // TDumpReader) is asked for again, a few times; onStart runs before each
  // attempt so the caller can drop what an earlier one delivered. False
  // when no complete answer came.
  template <typename FStart, typename F>
  bool Dump(nlmsghdr& request, FStart&& onStart, F&& onMessage);

  int FSocket = -1;
  uint32_t FSequence = 0;
  // Left uninitialised: a reply fills only what it needs of the 64 KiB, and
  // the rest never takes memory.
  std::unique_ptr<char[]> FBuffer;
  size_t FBufferSize = 0;
};

}  // namespace ifmeter

#endif
