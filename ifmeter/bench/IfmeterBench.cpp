// SPDX-License-Identifier: MIT
// The cost of one sample's library work on a real interface: Update and the
// two counter reads. The target is well under 10 microseconds.
#include <benchmark/benchmark.h>

#include "ifmeter/ifmeter.h"

static void BM_UpdateAndReadCounters(benchmark::State& state) {
  Ifmeter_Initialize();
  Ifmeter_SetIndex(0);  // the default route's interface, or loopback
  if (Ifmeter_Num() == 0) state.SkipWithError("no interfaces");
  for (auto _ : state) {
    Ifmeter_Update();
    benchmark::DoNotOptimize(Ifmeter_GetInOctets64());
    benchmark::DoNotOptimize(Ifmeter_GetOutOctets64());
  }
  state.SetLabel(Ifmeter_GetName());
  Ifmeter_Finalize();
}
BENCHMARK(BM_UpdateAndReadCounters);

static void BM_Initialize(benchmark::State& state) {
  for (auto _ : state) {
    Ifmeter_Initialize();
    benchmark::DoNotOptimize(Ifmeter_Num());
    Ifmeter_Finalize();
  }
}
BENCHMARK(BM_Initialize);

BENCHMARK_MAIN();
