// SPDX-License-Identifier: MIT
#include "measure/TrafficSampler.h"

#include <cmath>
#include <cstring>

#include "netwatch/StatsLibrary.h"

namespace {

// Wide enough for any 64-bit delta times 10^9, so the division is exact.
__extension__ using TInt128 = __int128;

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// delta x 10^9 div elapsed: with elapsed = T ms this is (delta x 1000) div T.
std::int64_t RateOf(TInt128 delta, std::int64_t elapsedNs) {
  if (elapsedNs <= 0 || delta <= 0) return 0;
  const TInt128 rate = delta * kNsPerSecond / elapsedNs;
  return rate > kMaxTrafficRate ? kMaxTrafficRate : static_cast<std::int64_t>(rate);
}

// Rounds to nearest, ties to even, without depending on the FPU's mode.
long double RoundHalfEven(long double x) {
  long double whole = std::floor(x);
  const long double fraction = x - whole;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0.0L)) whole += 1.0L;
  return whole;
}

// Hundredths of a percent of fullScale, in extended precision. A full scale
// of 0 or below has no usage; beyond the 64-bit range it saturates.
std::int64_t UsageOf(std::int64_t rate, std::int64_t fullScale) {
  if (fullScale <= 0 || rate <= 0) return 0;
  const long double usage = RoundHalfEven(static_cast<long double>(rate) /
                                          static_cast<long double>(fullScale) * 100.0L * 100.0L);
  constexpr long double kLimit = 9223372036854775808.0L;  // 2^63
  return usage >= kLimit ? INT64_MAX : static_cast<std::int64_t>(usage);
}

std::int64_t ClampDelta(TInt128 delta) {
  return delta > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(delta);
}

}  // namespace

std::int64_t TrafficUsage(std::int64_t rate, std::int64_t fullScale) {
  return UsageOf(rate, fullScale);
}

TTrafficSample ComputeTrafficSample(std::int64_t dIn, std::int64_t dOut, std::int64_t elapsedNs,
                                    const TMaxTransfer& max) {
  TTrafficSample s{};
  s.RateIn = RateOf(dIn, elapsedNs);
  s.RateOut = RateOf(dOut, elapsedNs);
  // From the summed delta itself, so it can differ by one from RateIn + RateOut.
  s.RateTotal = RateOf(TInt128{dIn < 0 ? 0 : dIn} + (dOut < 0 ? 0 : dOut), elapsedNs);
  s.UsageTotal = UsageOf(s.RateTotal, max.Total);
  s.UsageIn = UsageOf(s.RateIn, max.In);
  s.UsageOut = UsageOf(s.RateOut, max.Out);
  // From the deltas, so a transfer too small for a rate still shows.
  if (dIn > 0 && dOut > 0) {
    s.Activity = TActivity::InOut;
  } else if (dIn > 0) {
    s.Activity = TActivity::In;
  } else if (dOut > 0) {
    s.Activity = TActivity::Out;
  } else {
    s.Activity = TActivity::Idle;
  }
  return s;
}

TTrafficSampler::TTrafficSampler()
    : TTrafficSampler([] { return std::chrono::steady_clock::now().time_since_epoch(); }) {}

TTrafficSampler::TTrafficSampler(TClock clock) : FClock(std::move(clock)) {}

void TTrafficSampler::SetMaxTransfer(std::int64_t total, std::int64_t in, std::int64_t out) {
  // A direction that turns automatic starts from what comes next.
  if (total <= 0 && FMaxTransfer.Total > 0) FAutoTotal.Clear();
  if (in <= 0 && FMaxTransfer.In > 0) FAutoIn.Clear();
  if (out <= 0 && FMaxTransfer.Out > 0) FAutoOut.Clear();
  FMaxTransfer = {total, in, out};
}

void TTrafficSampler::SetUnitBits(bool bits) {
  for (TAutoFullScale* automatic : {&FAutoTotal, &FAutoIn, &FAutoOut}) automatic->SetUnitBits(bits);
}

void TTrafficSampler::SetGraphWindow(std::int32_t total, std::int32_t in, std::int32_t out) {
  FAutoTotal.SetWindow(total);
  FAutoIn.SetWindow(in);
  FAutoOut.SetWindow(out);
}

TTrafficSample TTrafficSampler::TakeSample(std::int32_t index) {
  const StatsLibrary::TInterfaceReading reading = StatsLibrary::Read(index);
  return Step(reading.Name.c_str(), reading.In, reading.Out, FClock(), reading.Fresh);
}

void TTrafficSampler::Restart() {
  FHaveBaseline = false;
}

TTrafficSample TTrafficSampler::Step(const char* name, std::int64_t in, std::int64_t out,
                                     std::chrono::nanoseconds now, bool fresh) {
  // A failed read tells nothing: no traffic shown, and the baseline stays,
  // so the next good read spans the whole time since the last good one.
  TTrafficSample s{0, 0, 0, 0, 0, 0, TActivity::Idle};
  if (!fresh) {
    FLastDelta = {};
    ApplyFullScales(s);
    return s;
  }
  if (name == nullptr) name = "";
  const TInt128 dIn = TInt128{in} - FPrevIn;
  const TInt128 dOut = TInt128{out} - FPrevOut;
  // No baseline yet, another interface (the options dialog selects behind
  // our back), or a counter that went down (interface reset or re-created):
  // these counters are only the start of the next measurement.
  const bool restart = !FHaveBaseline || !SameInterface(name) || dIn < 0 || dOut < 0;
  const std::int64_t elapsedNs = (now - FPrevTime).count();

  FHaveBaseline = true;
  FPrevIn = in;
  FPrevOut = out;
  FPrevTime = now;
  FLastDelta = restart ? TTrafficDelta{} : TTrafficDelta{ClampDelta(dIn), ClampDelta(dOut)};
  if (restart)
    KeepName(name);
  else
    s = ComputeTrafficSample(ClampDelta(dIn), ClampDelta(dOut), elapsedNs, FMaxTransfer);
  ApplyFullScales(s);
  return s;
}

// Every sample, shown or not, moves an automatic scale's window as it moves
// the graphs; a direction without a configured full scale takes its usage
// from its automatic one.
void TTrafficSampler::ApplyFullScales(TTrafficSample& s) {
  // ComputeTrafficSample took the configured ones; only automatic
  // directions keep a window and need their usage again.
  const auto scale = [](TAutoFullScale& automatic, std::int64_t configured, std::int64_t rate,
                        std::int64_t& fullScale, std::int64_t& usage) {
    if (configured > 0) {
      fullScale = configured;
    } else {
      fullScale = automatic.Push(rate);
      usage = UsageOf(rate, fullScale);
    }
  };
  scale(FAutoTotal, FMaxTransfer.Total, s.RateTotal, s.FullScaleTotal, s.UsageTotal);
  scale(FAutoIn, FMaxTransfer.In, s.RateIn, s.FullScaleIn, s.UsageIn);
  scale(FAutoOut, FMaxTransfer.Out, s.RateOut, s.FullScaleOut, s.UsageOut);
}

bool TTrafficSampler::SameInterface(const char* name) const {
  return std::strncmp(FPrevName.data(), name, FPrevName.size() - 1) == 0;
}

void TTrafficSampler::KeepName(const char* name) {
  std::strncpy(FPrevName.data(), name, FPrevName.size() - 1);
  FPrevName.back() = '\0';
}
