// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One application's share of an interval's traffic on the watched
// interfaces. The row with an empty Id is Other: what the interfaces moved
// that no socket of this user accounts for (UDP, other users' and the
// system's sockets, connections that opened and closed between two samples,
// protocol overhead).
struct TAppUse {
  std::string Id;    // the desktop's application id, else the executable's name; empty: Other
  std::string Name;  // what to show: the desktop entry's name, else the executable's name
  std::string Icon;  // the desktop entry's Icon= (a theme name or a path); empty: none
  std::uint64_t Received = 0;
  std::uint64_t Sent = 0;
  // Other only: who may be behind it, by name, sorted, no bytes known. The
  // programs that held UDP sockets on the watched interfaces (the kernel
  // counts no UDP bytes per socket for the unprivileged), and those whose
  // TCP connections closed between two looks, their last bytes unseen.
  std::vector<std::string> UdpOf;
  std::vector<std::string> ClosedOf;
};

// What the meter counted on the watched interfaces over the interval.
struct TInterfaceBytes {
  std::uint64_t Received = 0;
  std::uint64_t Sent = 0;
};

// Traffic per application, from the kernel's TCP socket diagnostics and the
// user's own processes in /proc. Costs nothing while it is not sampled.
class TAppTraffic {
 public:
  virtual ~TAppTraffic() = default;

  // One interval on the interfaces named (one name, or the members of all
  // physical interfaces) that moved `moved` since the previous call. Returns
  // the applications that moved bytes on them, most first, then Other,
  // always present and last; the rows add up to `moved` exactly. The first
  // call after construction or Reset() only takes the sockets' baselines
  // and gives Other alone.
  virtual std::vector<TAppUse> Sample(const std::vector<std::string>& interfaces,
                                      TInterfaceBytes moved) = 0;

  // A look between two Samples, at the meter's tick: what a connection
  // moves before it closes is kept with its program, and goes into the next
  // Sample's rows. True when a socket on the watched interfaces moved bytes
  // since the last look.
  virtual bool Poll(const std::vector<std::string>& interfaces) {
    (void)interfaces;
    return false;
  }

  // Forgets every baseline: sampling stopped for a while, or the watched
  // interface changed.
  virtual void Reset() = 0;
};

// The kernel's: sock_diag and /proc of this machine.
std::unique_ptr<TAppTraffic> MakeKernelAppTraffic();
