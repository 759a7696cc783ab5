// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "ifmeter/ifmeter.h"
#include "ifmeter/ifmeter_fake.h"
#include "measure/TrafficSampler.h"

namespace {

using std::chrono::nanoseconds;

// The arithmetic alone: three rates, three usages, the activity.
void BM_ComputeTrafficSample(benchmark::State& state) {
  const TMaxTransfer max{12'500'000, 12'500'000, 12'500'000};
  std::int64_t dIn = 1'234'567;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dIn);
    benchmark::DoNotOptimize(ComputeTrafficSample(dIn, 765'432, 1'000'000'000, max));
  }
}
BENCHMARK(BM_ComputeTrafficSample);

// One step with its bookkeeping: name check, deltas, baseline.
void BM_Step(benchmark::State& state) {
  TTrafficSampler sampler([] { return nanoseconds(0); });
  sampler.SetMaxTransfer(12'500'000, 12'500'000, 12'500'000);
  std::int64_t counter = 0;
  nanoseconds now(0);
  for (auto _ : state) {
    counter += 1'234'567;
    now += nanoseconds(1'000'000'000);
    benchmark::DoNotOptimize(sampler.Step("eth0", counter, counter / 2, now));
  }
}
BENCHMARK(BM_Step);

// The same with automatic full scales over the default skin's graph width.
void BM_StepAutomatic(benchmark::State& state) {
  TTrafficSampler sampler([] { return nanoseconds(0); });
  sampler.SetMaxTransfer(0, 0, 0);
  sampler.SetGraphWindow(36, 36, 36);
  std::int64_t counter = 0;
  nanoseconds now(0);
  std::int64_t step = 0;
  for (auto _ : state) {
    // Rates that rise and fall, so peaks enter and leave the window.
    counter += 1'000'000 + (step++ % 50) * 20'000;
    now += nanoseconds(1'000'000'000);
    benchmark::DoNotOptimize(sampler.Step("eth0", counter, counter / 2, now));
  }
}
BENCHMARK(BM_StepAutomatic);

// A whole TakeSample against the fake library and the real monotonic clock.
void BM_TakeSample(benchmark::State& state) {
  IfmeterFake_Reset();
  const std::uint8_t mac[6] = {0x02, 0, 0, 0, 0, 1};
  const std::int32_t index = IfmeterFake_AddInterface("eth0", mac, 1'000'000'000, 1500);
  Ifmeter_Initialize();
  Ifmeter_SetIndex(index);
  TTrafficSampler sampler;
  sampler.SetMaxTransfer(12'500'000, 12'500'000, 12'500'000);
  std::int64_t counter = 0;
  for (auto _ : state) {
    counter += 1'234'567;
    IfmeterFake_SetCounters(index, counter, counter / 2);
    benchmark::DoNotOptimize(sampler.TakeSample(index));
  }
  Ifmeter_Finalize();
}
BENCHMARK(BM_TakeSample);

}  // namespace

BENCHMARK_MAIN();
