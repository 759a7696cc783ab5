// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Watches the kernel for changes that can change which interfaces there are
// or which one carries a default route: links appearing, vanishing or being
// renamed, and default routes of the main table coming and going (IPv4 and
// IPv6). It hands out a file descriptor for the caller's event loop, which
// becomes readable only when the kernel sends such a notification, so an
// unchanging network costs no wakeups at all.
class TNetworkWatch {
 public:
  // Opens the socket and subscribes; Fd() is -1 where that failed (Error()
  // says why), and the watch then never reports anything.
  TNetworkWatch();
  ~TNetworkWatch();
  TNetworkWatch(const TNetworkWatch&) = delete;
  TNetworkWatch& operator=(const TNetworkWatch&) = delete;

  int Fd() const { return FSocket; }
  const std::string& Error() const { return FError; }

  // Reads every notification waiting (never blocks). True when any of them
  // changes the list or a default route, or when notifications were lost
  // (the socket overflowed), so that the caller rebuilds its list.
  bool Drain();

 private:
  int FSocket = -1;
  std::string FError;
  std::vector<char> FBuffer;
};

// Whether a datagram of route netlink notifications holds a change that
// matters to the interface list: a link added, removed or changed (not a
// wireless event), or a main-table default route added or removed. A
// datagram that cannot be read whole counts as a change.
bool NetworkChangeIn(const char* data, std::size_t size);

// The index of the interface to watch in a list of names: the one named
// `name`, -1 where it is not listed; with no name, `adapter` as it is (0 is
// the interface of the default route, which the list has first). A name
// starting with ':' names no interface and gives 0, the default route.
std::int32_t ResolveAdapter(const std::string& name, std::int32_t adapter,
                            const std::vector<std::string>& names);
