// SPDX-License-Identifier: MIT
// What following the network costs: one rebuild of the list after a change
// (the real library, this machine's interfaces), and the wakeups the watch
// causes while nothing changes (the figure should be 0).
#include <benchmark/benchmark.h>
#include <poll.h>

#include <chrono>

#include "ifmeter/ifmeter.h"
#include "netwatch/AdapterSelection.h"
#include "netwatch/NetworkWatch.h"

namespace {

void BM_RefreshAdapters(benchmark::State& state) {
  TAdapterSelection selection;
  selection.Choose(0, "lo");  // by name: the list's names are read too
  for (auto _ : state) selection.Refresh();
  Ifmeter_Finalize();
}
BENCHMARK(BM_RefreshAdapters);

// Counts the times the watch's descriptor wakes a poll in 2 s; traffic alone
// never does, only link and default route changes.
void BM_WatchWakeupsWhileIdle(benchmark::State& state) {
  TNetworkWatch watch;
  if (watch.Fd() < 0) {
    state.SkipWithError(watch.Error().c_str());
    return;
  }
  std::int64_t wakeups = 0;
  for (auto _ : state) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
      pollfd fd{watch.Fd(), POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (poll(&fd, 1, static_cast<int>(left.count() > 0 ? left.count() : 0)) > 0) {
        ++wakeups;
        watch.Drain();
      }
    }
  }
  state.counters["wakeups_per_s"] = benchmark::Counter(
      static_cast<double>(wakeups) / (2.0 * static_cast<double>(state.iterations())));
}
BENCHMARK(BM_WatchWakeupsWhileIdle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
