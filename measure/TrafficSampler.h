// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "measure/AutoFullScale.h"

// What the selected interface did since the previous sample.
enum class TActivity { InOut, In, Out, Idle };

// Rates are bytes per second; usages are hundredths of a percent of the
// direction's full-scale value (10000 = 100 %). None is ever negative.
struct TTrafficSample {
  std::int64_t UsageTotal, RateTotal, UsageIn, RateIn, UsageOut, RateOut;
  TActivity Activity;
  // The full scales the usages are of, bytes per second: the configured one,
  // or the automatic one where none is configured (0 where the step did not
  // say).
  std::int64_t FullScaleTotal = 0, FullScaleIn = 0, FullScaleOut = 0;
};

// The full-scale values, bytes per second, one per direction; 0 or below
// means automatic (TAutoFullScale).
struct TMaxTransfer {
  std::int64_t Total, In, Out;
};

// The octets one sample counted in each direction: 0 for a sample that only
// set the baseline (first sample, another interface, a counter that went
// down) and for a failed read (the next good one counts its bytes). A traffic history adds these
// up, so nothing is counted twice.
struct TTrafficDelta {
  std::int64_t In = 0;
  std::int64_t Out = 0;
};

// Rates stop here, so that the bits display (rate x 8) cannot overflow either.
inline constexpr std::int64_t kMaxTrafficRate = INT64_MAX / 8;

// Hundredths of a percent of fullScale (10000 = 100 %), rounded to nearest
// with ties to even; 0 for a full scale of 0 or below, saturated at INT64_MAX.
std::int64_t TrafficUsage(std::int64_t rate, std::int64_t fullScale);

// One step's arithmetic on the octets that moved in elapsedNs nanoseconds.
// The deltas must not be negative. With elapsedNs exactly T ms, a rate is
// (delta x 1000) div T; an elapsed time of 0 or below gives rates 0. A full
// scale of 0 or below gives usage 0 here (the sampler uses its automatic one).
TTrafficSample ComputeTrafficSample(std::int64_t dIn, std::int64_t dOut, std::int64_t elapsedNs,
                                    const TMaxTransfer& max);

// Turns the selected interface's cumulative octet counters into rates, usages
// and an activity. The first sample, the first after the interface changed
// and one where a counter went down show no traffic and become the baseline.
// A read that failed shows no traffic and leaves the baseline as it was.
// Where a full scale is 0 or below, usages are of an automatic full scale
// that follows the highest rate of the graph's window.
class TTrafficSampler {
 public:
  // A monotonic clock: any fixed origin, nanoseconds.
  using TClock = std::function<std::chrono::nanoseconds()>;

  TTrafficSampler();
  explicit TTrafficSampler(TClock clock);

  void SetMaxTransfer(std::int64_t total, std::int64_t in, std::int64_t out);
  // The unit the meter shows: automatic full scales round in it.
  void SetUnitBits(bool bits);
  // The graphs' widths in samples: the windows of the automatic full
  // scales, which start empty. Allocates.
  void SetGraphWindow(std::int32_t total, std::int32_t in, std::int32_t out);

  // Updates and reads the library's interface at index (StatsLibrary);
  // allocates nothing.
  TTrafficSample TakeSample(std::int32_t index);

  // Forgets the baseline: the next sample shows no traffic.
  void Restart();

  // What the last TakeSample or Step counted.
  const TTrafficDelta& LastDelta() const { return FLastDelta; }

  // The automatic full scales and the rates of their windows.
  const TAutoFullScale& AutoTotal() const { return FAutoTotal; }
  const TAutoFullScale& AutoIn() const { return FAutoIn; }
  const TAutoFullScale& AutoOut() const { return FAutoOut; }

  // The step without the library: the interface's name (nullptr reads as
  // ""), its counters and the clock's reading; fresh false when the read
  // failed and the counters are an earlier read's.
  TTrafficSample Step(const char* name, std::int64_t in, std::int64_t out,
                      std::chrono::nanoseconds now, bool fresh = true);

 private:
  void ApplyFullScales(TTrafficSample& sample);
  bool SameInterface(const char* name) const;
  void KeepName(const char* name);

  TClock FClock;
  TMaxTransfer FMaxTransfer{0, 0, 0};
  bool FHaveBaseline = false;
  std::int64_t FPrevIn = 0;
  std::int64_t FPrevOut = 0;
  std::chrono::nanoseconds FPrevTime{0};
  TTrafficDelta FLastDelta;
  // Kernel names are at most 15 bytes; longer ones are told apart by their
  // first 63 bytes only.
  std::array<char, 64> FPrevName{};
  TAutoFullScale FAutoTotal, FAutoIn, FAutoOut;
};
