// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apptraffic/AppTraffic.h"
#include "ifmeter/linux/Netlink.h"
#include "links/Links.h"

// The interfaces whose traffic is shared out among the applications: the
// one the meter reads, or the members of all physical interfaces; Label
// names them in the history (the interface's name, or kAllPhysicalName).
struct TWatchedInterfaces {
  std::string Label;
  std::vector<std::string> Names;

  bool operator==(const TWatchedInterfaces&) const = default;
};

// One interval shared out: its applications (Other last) and its length
// (0 for the first, which only takes the baselines).
struct TAppInterval {
  std::string Label;
  std::vector<TAppUse> Rows;
  std::int64_t IntervalMs = 0;
};

// The measuring on a thread of its own. Once a second it reads the watched
// interfaces' counters (one dump of the links) and hands what they moved
// to the measuring, which shares it out; between, while sockets move
// bytes, it looks at them at the meter's tick, so that what a connection
// moves before it closes stays with its program. While none move, it reads
// only the interfaces' counters at the tick, and looks at the sockets once
// they move (else once a second).
class TAppSampler {
 public:
  using TClock = std::function<std::int64_t()>;  // milliseconds, monotonic
  using TDeliver = std::function<void(TAppInterval)>;

  static constexpr int kIntervalMs = 1000;

  // links: where the counters come from (the kernel's, made when first
  // needed, when null).
  TAppSampler(std::unique_ptr<TAppTraffic> traffic, std::unique_ptr<ILinkSource> links);
  ~TAppSampler();
  TAppSampler(const TAppSampler&) = delete;
  TAppSampler& operator=(const TAppSampler&) = delete;

  void SetClock(TClock monotonicMs) { FMonotonicMs = std::move(monotonicMs); }
  // Any thread: what the next interval watches; the meter's tick.
  void SetWatched(TWatchedInterfaces watched);
  void SetTickMs(int tickMs);
  int TickMs() const;

  // Starts afresh (the first interval takes the baselines at once) on the
  // thread, which hands each interval to deliver; Stop ends it and forgets
  // the baselines. Neither while the other's thread runs.
  void Start(TDeliver deliver);
  void Stop();
  bool Running() const { return FThread.joinable(); }

  // Without the thread: forgets the baselines; one interval, one look.
  void Reset();
  TAppInterval Interval();
  bool Poll();

 private:
  void Run(TDeliver deliver);
  // Whether the watched interfaces' counters moved since the last call
  // (the kernel's, read for those alone).
  bool CountersMoved();
  TWatchedInterfaces Watched() const;

  std::unique_ptr<TAppTraffic> FTraffic;
  std::unique_ptr<ILinkSource> FLinks;
  TClock FMonotonicMs;

  mutable std::mutex FMutex;
  std::condition_variable FWake;
  bool FStop = false;
  TWatchedInterfaces FWatched;
  int FTickMs = kIntervalMs;
  std::thread FThread;

  // The thread's own (or the caller's, without it).
  TWatchedInterfaces FCurrent;
  bool FFresh = true;
  struct TCounters {
    std::uint64_t Received = 0;
    std::uint64_t Sent = 0;
  };
  std::map<std::string, TCounters> FCounters;
  std::vector<TLink> FLinkList;
  std::int64_t FLastMs = 0;
  ifmeter::TNetlink FNetlink;
  std::vector<ifmeter::TLinkInfo> FTickLinks;
  bool FTickLinksStale = true;
  std::uint64_t FTickBytes = 0;
};
