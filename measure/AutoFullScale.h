// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

// The smallest full scale an automatic one takes: 1 KB/s.
inline constexpr std::int64_t kMinAutoFullScale = 1000;

// The smallest step of the 1-2-5 series in the unit on display that is at
// least `rate` (bytes per second), and never below kMinAutoFullScale; in
// bytes per second. In bytes: 1000, 2000, 5000, 10000 ... B/s; in bits:
// 10, 20, 50, 100 ... kbit/s (1250, 2500, 6250, 12500 ... B/s), so that a
// meter in bits reads 20 Mbit/s against 20 Mbit/s rather than 5 MB/s.
// Saturates at the series' last step that fits 64 bits.
std::int64_t AutoFullScaleFor(std::int64_t rate, bool bits = false);

// The full scale of one direction whose link speed says nothing: it follows
// the highest rate of the last `window` samples (the graph's width, so the
// scale covers exactly what the graph shows), on the 1-2-5 series so that
// the graph does not jitter, and shrinks again as old peaks scroll out.
// Push costs a constant on average and allocates nothing.
class TAutoFullScale {
 public:
  explicit TAutoFullScale(std::int32_t window = 1) { SetWindow(window); }

  // Forgets every sample; a window below 1 counts as 1. Allocates.
  void SetWindow(std::int32_t window);
  // Forgets every sample, keeping the window.
  void Clear();
  // Rounds in bits (true) or in bytes per second from now on; the window stays.
  void SetUnitBits(bool bits);
  // Adds one sample (negatives count as 0) and returns the new scale.
  std::int64_t Push(std::int64_t rate);
  std::int64_t Scale() const { return FCount > 0 ? FScale : kMinAutoFullScale; }
  std::int64_t Highest() const;

  // The rates of the window, oldest first, as onRate(rate): at most the
  // window's size, fewer while it fills.
  template <typename F>
  void ForEachRate(F&& onRate) const {
    const std::size_t size = FHistory.size();
    const std::size_t count = FSamples < FWindow ? static_cast<std::size_t>(FSamples) : size;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = FHistoryNext + size - count + i;
      onRate(FHistory[at >= size ? at - size : at]);
    }
  }

 private:
  // A monotonic queue over a ring: rates falling from the front, each with
  // the number of the sample that brought it; older, smaller ones are gone.
  struct TEntry {
    std::int64_t Rate;
    std::int64_t Sample;
  };
  std::vector<TEntry> FRing;
  // Every rate of the window, a plain ring; FHistoryNext is the next slot.
  std::vector<std::int64_t> FHistory;
  std::size_t FHistoryNext = 0;
  std::size_t FFront = 0;
  std::size_t FCount = 0;
  std::int64_t FSamples = 0;
  std::int64_t FWindow = 1;
  std::int64_t FScaledRate = 0;
  std::int64_t FScale = kMinAutoFullScale;
  bool FBits = false;
};
