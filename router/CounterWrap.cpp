// SPDX-License-Identifier: MIT
#include "router/CounterWrap.h"

TCounterWrap::TCounterWrap(int bits, std::int64_t maxBytesPerSecond)
    : FBits(bits == 32 ? 32 : 64), FMaxRate(maxBytesPerSecond > 0 ? maxBytesPerSecond : 1) {}

TCounterWrap::TStep TCounterWrap::Feed(std::uint64_t raw, std::chrono::nanoseconds at) {
  TStep step;
  if (FBits == 32) raw &= 0xFFFF'FFFFu;
  if (!FHave) {
    FHave = true;
    FLast = raw;
    FLastAt = at;
    step.Total = FTotal;
    step.Reset = true;
    return step;
  }
  std::uint64_t moved = 0;
  if (raw >= FLast) {
    moved = raw - FLast;
  } else if (FBits == 32) {
    const std::uint64_t wrapped = raw + (std::uint64_t{1} << 32) - FLast;
    const std::int64_t ns = (at - FLastAt).count();
    // The fastest line could have moved this many bytes since the last answer.
    const long double most =
        static_cast<long double>(FMaxRate) * static_cast<long double>(ns > 0 ? ns : 0) / 1e9L;
    if (static_cast<long double>(wrapped) <= most)
      moved = wrapped;
    else
      step.Reset = true;
  } else {
    step.Reset = true;
  }
  // Past 2^63 bytes the total stays put rather than turning negative.
  const std::uint64_t room = static_cast<std::uint64_t>(INT64_MAX - FTotal);
  FTotal += static_cast<std::int64_t>(moved < room ? moved : room);
  FLast = raw;
  FLastAt = at;
  step.Total = FTotal;
  return step;
}
