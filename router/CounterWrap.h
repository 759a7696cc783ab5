// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>

// A router's counter made into a running 64-bit total. A 32-bit counter
// (IGDs' ui4, IF-MIB's ifInOctets) wraps at 4 GiB: a counter that went down
// is taken as one wrap when the bytes that implies fit the fastest rate the
// line can carry, else as a reset (the router restarted), which starts a new
// measurement. A 64-bit counter that went down is always a reset. No Qt.
class TCounterWrap {
 public:
  // bits: 32 or 64; maxBytesPerSecond: the fastest rate a wrap may imply.
  explicit TCounterWrap(int bits = 64, std::int64_t maxBytesPerSecond = kDefaultMaxRate);

  struct TStep {
    std::int64_t Total = 0;  // never goes down
    bool Reset = false;      // the counter started over: a new measurement
  };
  TStep Feed(std::uint64_t raw, std::chrono::nanoseconds at);
  void Forget() { FHave = false; }

  // 10 Gbit/s: past any home line, and a wrap within a few seconds of the
  // last answer still reads as one.
  static constexpr std::int64_t kDefaultMaxRate = 1'250'000'000;

 private:
  int FBits;
  std::int64_t FMaxRate;
  bool FHave = false;
  std::uint64_t FLast = 0;
  std::chrono::nanoseconds FLastAt{0};
  std::int64_t FTotal = 0;
};
