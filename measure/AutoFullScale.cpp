// SPDX-License-Identifier: MIT
#include "measure/AutoFullScale.h"

#include <algorithm>
#include <array>

namespace {

// decade, 2 x decade, 5 x decade, 10 x decade, ... up to the last step below
// 2^63; the same count of steps fits from both starts.
constexpr int kSteps = 48;
constexpr std::array<std::int64_t, kSteps> MakeSteps(std::int64_t first) {
  std::array<std::int64_t, kSteps> steps{};
  std::int64_t decade = first;
  for (int i = 0; i + 2 < kSteps; i += 3) {
    steps[i] = decade;
    steps[i + 1] = decade * 2;
    steps[i + 2] = decade * 5;
    if (i + 3 < kSteps) decade *= 10;
  }
  return steps;
}
// In bytes per second from 1 KB/s, and from 10 kbit/s: the first step of
// the bits series that is not below 1 KB/s.
constexpr std::array<std::int64_t, kSteps> kByteSteps = MakeSteps(kMinAutoFullScale);
constexpr std::array<std::int64_t, kSteps> kBitSteps = MakeSteps(10'000 / 8);
static_assert(kByteSteps[kSteps - 1] == 5'000'000'000'000'000'000);
static_assert(kBitSteps[kSteps - 1] == 6'250'000'000'000'000'000);

}  // namespace

std::int64_t AutoFullScaleFor(std::int64_t rate, bool bits) {
  const std::array<std::int64_t, kSteps>& steps = bits ? kBitSteps : kByteSteps;
  const auto step = std::lower_bound(steps.begin(), steps.end(), rate);
  return step == steps.end() ? steps.back() : *step;
}

void TAutoFullScale::SetUnitBits(bool bits) {
  if (bits == FBits) return;
  FBits = bits;
  if (FCount > 0) FScale = AutoFullScaleFor(FScaledRate, FBits);
}

void TAutoFullScale::SetWindow(std::int32_t window) {
  FWindow = window < 1 ? 1 : window;
  FRing.assign(static_cast<std::size_t>(FWindow), TEntry{0, 0});
  FHistory.assign(static_cast<std::size_t>(FWindow), 0);
  Clear();
}

void TAutoFullScale::Clear() {
  FFront = 0;
  FCount = 0;
  FSamples = 0;
  FScaledRate = 0;
  FScale = kMinAutoFullScale;
  FHistoryNext = 0;
}

std::int64_t TAutoFullScale::Push(std::int64_t rate) {
  if (rate < 0) rate = 0;
  const std::size_t size = FRing.size();
  // Positions below 2 x size: one subtraction wraps them (no division).
  const auto at = [size](std::size_t position) {
    return position >= size ? position - size : position;
  };
  const std::int64_t sample = FSamples++;
  FHistory[FHistoryNext] = rate;
  FHistoryNext = at(FHistoryNext + 1);
  // The oldest leaves once the window has moved past it.
  if (FCount > 0 && FRing[FFront].Sample <= sample - FWindow) {
    FFront = at(FFront + 1);
    --FCount;
  }
  // Smaller rates before this one can never be the highest again.
  while (FCount > 0 && FRing[at(FFront + FCount - 1)].Rate <= rate) --FCount;
  FRing[at(FFront + FCount)] = TEntry{rate, sample};
  ++FCount;
  // The scale moves only when the highest rate does.
  if (FRing[FFront].Rate != FScaledRate) {
    FScaledRate = FRing[FFront].Rate;
    FScale = AutoFullScaleFor(FScaledRate, FBits);
  }
  return FScale;
}

std::int64_t TAutoFullScale::Highest() const {
  return FCount > 0 ? FRing[FFront].Rate : 0;
}
