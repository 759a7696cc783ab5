// SPDX-License-Identifier: MIT
#include "apptraffic/AppSampler.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TAppSampler::TAppSampler(std::unique_ptr<TAppTraffic> traffic, std::unique_ptr<ILinkSource> links)
    : FTraffic(std::move(traffic)), FLinks(std::move(links)), FMonotonicMs(SteadyMs) {}

TAppSampler::~TAppSampler() {
  Stop();
}

void TAppSampler::SetWatched(TWatchedInterfaces watched) {
  const std::lock_guard lock(FMutex);
  FWatched = std::move(watched);
}

void TAppSampler::SetTickMs(int tickMs) {
  const std::lock_guard lock(FMutex);
  // Never faster than a few milliseconds, never slower than the interval.
  FTickMs = std::clamp(tickMs, 10, kIntervalMs);
}

int TAppSampler::TickMs() const {
  const std::lock_guard lock(FMutex);
  return FTickMs;
}

TWatchedInterfaces TAppSampler::Watched() const {
  const std::lock_guard lock(FMutex);
  return FWatched;
}

void TAppSampler::Start(TDeliver deliver) {
  if (Running()) return;
  Reset();
  {
    const std::lock_guard lock(FMutex);
    FStop = false;
  }
  FThread = std::thread([this, deliver = std::move(deliver)] { Run(deliver); });
}

void TAppSampler::Stop() {
  if (!Running()) return;
  {
    const std::lock_guard lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
  Reset();
}

void TAppSampler::Reset() {
  FTraffic->Reset();
  FFresh = true;
}

void TAppSampler::Run(TDeliver deliver) {
  using TClockType = std::chrono::steady_clock;
  auto next = TClockType::now();
  auto nextInterval = next;
  // The last look that saw bytes move: looks stay at the tick for an
  // interval after it. Idle, only the watched interfaces' counters are read
  // at the tick, and a look follows when they moved: a connection that
  // starts after a quiet while is seen from its first tick on.
  auto lastMoved = next - std::chrono::hours(1);
  std::unique_lock lock(FMutex);
  while (!FStop) {
    if (FWake.wait_until(lock, next, [this] { return FStop; })) break;
    const auto tick = std::chrono::milliseconds(FTickMs);
    lock.unlock();
    const auto now = TClockType::now();
    const bool moving = now - lastMoved < std::chrono::milliseconds(kIntervalMs);
    if (now >= nextInterval) {
      TAppInterval interval = Interval();
      if (std::any_of(interval.Rows.begin(), interval.Rows.end(), [](const TAppUse& row) {
            return !row.Id.empty() && (row.Received != 0 || row.Sent != 0);
          }))
        lastMoved = now;
      deliver(std::move(interval));
      // A late interval is not made up for: the next one spans the gap.
      nextInterval += std::chrono::milliseconds(kIntervalMs);
      if (nextInterval <= now) nextInterval = now + std::chrono::milliseconds(kIntervalMs);
    } else if ((moving || CountersMoved()) && Poll()) {
      lastMoved = now;
    }
    next = std::min(now + tick, nextInterval);
    lock.lock();
  }
}

bool TAppSampler::CountersMoved() {
  // The watched links, once an interval; then one small request each a tick,
  // cheaper than a dump of every link.
  if (FTickLinksStale) {
    FTickLinksStale = false;
    FTickLinks.clear();
    if (!FNetlink.ListLinks(FTickLinks)) return true;
    std::erase_if(FTickLinks, [&](const ifmeter::TLinkInfo& link) {
      return std::find(FCurrent.Names.begin(), FCurrent.Names.end(), std::string(link.Name)) ==
             FCurrent.Names.end();
    });
  }
  std::uint64_t sum = 0;
  for (const ifmeter::TLinkInfo& link : FTickLinks) {
    ifmeter::TCounters counters;
    if (FNetlink.ReadCounters(link, counters) != ifmeter::TReadResult::Ok) {
      FTickLinksStale = true;
      return true;
    }
    sum += static_cast<std::uint64_t>(counters.In) + static_cast<std::uint64_t>(counters.Out);
  }
  const bool moved = sum != FTickBytes;
  FTickBytes = sum;
  return moved;
}

bool TAppSampler::Poll() {
  if (FFresh) return false;
  return FTraffic->Poll(FCurrent.Names);
}

TAppInterval TAppSampler::Interval() {
  const TWatchedInterfaces watched = Watched();
  if (!FFresh && watched != FCurrent) {
    // Another interface: what the sockets did so far belongs to the old one.
    FTraffic->Reset();
    FFresh = true;
  }
  if (FFresh) {
    FCurrent = watched;
    FCounters.clear();
  }
  TAppInterval interval;
  interval.Label = watched.Label;
  if (FLinks == nullptr) FLinks = MakeKernelLinkSource();
  // A dump that fails adds nothing; the next whole one spans both seconds.
  if (!FLinks->Read(FLinkList)) return interval;
  TInterfaceBytes moved;
  std::map<std::string, TCounters> counters;
  for (const TLink& link : FLinkList) {
    if (std::find(watched.Names.begin(), watched.Names.end(), link.Name) == watched.Names.end())
      continue;
    counters[link.Name] = {link.Received, link.Sent};
    const auto before = FCounters.find(link.Name);
    // A newcomer, or a counter that went down (the interface re-created),
    // starts from this reading.
    if (before == FCounters.end() || link.Received < before->second.Received ||
        link.Sent < before->second.Sent)
      continue;
    moved.Received += link.Received - before->second.Received;
    moved.Sent += link.Sent - before->second.Sent;
  }
  FCounters = std::move(counters);
  FTickLinksStale = true;
  const std::int64_t now = FMonotonicMs();
  interval.IntervalMs = FFresh ? 0 : std::max<std::int64_t>(now - FLastMs, 1);
  FLastMs = now;
  FFresh = false;
  interval.Rows = FTraffic->Sample(watched.Names, moved);
  return interval;
}
