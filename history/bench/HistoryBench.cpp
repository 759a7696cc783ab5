// SPDX-License-Identifier: MIT
// What the history costs: the tick's share (recording in memory) and one
// flush of a whole day's buckets into a real database file, with the
// fsync each commit makes. Run from a folder on the disk to be measured:
// the file goes into the current directory (or ZINDREL_BENCH_DIR).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "history/HistoryRecorder.h"
#include "history/TrafficHistory.h"

namespace {

std::string BenchFolder() {
  const char* dir = std::getenv("ZINDREL_BENCH_DIR");
  std::string pattern = std::string(dir != nullptr ? dir : ".") + "/zindrel-history-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return ".";
  return pattern;
}

// One tick's recording: the same quarter hour as the tick before.
void BM_RecordTick(benchmark::State& state) {
  THistoryRecorder recorder;
  const std::uint8_t mac[6] = {2, 0, 0, 0, 0, 1};
  std::int64_t now = 1'714'560'000;
  for (auto _ : state) {
    recorder.Record("wlp2s0", mac, 1'234'567, 98'765, now);
    benchmark::DoNotOptimize(recorder.Pending().data());
  }
}
BENCHMARK(BM_RecordTick);

// One flush of a day's worth of buckets (96 quarter hours) for the given
// number of interfaces, each adding to buckets the file already holds.
void BM_FlushADay(benchmark::State& state) {
  const std::string folder = BenchFolder();
  const int interfaces = static_cast<int>(state.range(0));
  {
    THistoryStore store(folder + "/" + THistoryStore::kFileName, 1'714'560'000);
    std::int64_t day = 1'714'521'600;  // 2024-05-01 00:00 UTC
    for (auto _ : state) {
      state.PauseTiming();
      THistoryRecorder recorder;
      for (int i = 0; i < interfaces; ++i) {
        const std::string name = "eth" + std::to_string(i);
        for (int q = 0; q < 96; ++q)
          recorder.Record(name.c_str(), nullptr, 1'000'000 + q, 1000 + q, day + q * 900);
      }
      state.ResumeTiming();
      store.Flush(recorder, day);
      day += 86400;
    }
    state.counters["buckets"] = 96.0 * interfaces;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_FlushADay)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The floor under any durable commit on that disk: 4 KiB written and
// fdatasync'ed. A flush's wall time less this is the history's own cost.
void BM_FsyncFloor(benchmark::State& state) {
  const std::string folder = BenchFolder();
  const std::string path = folder + "/floor";
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  const std::string page(4096, 'x');
  for (auto _ : state) {
    if (::pwrite(fd, page.data(), page.size(), 0) != static_cast<ssize_t>(page.size()) ||
        ::fdatasync(fd) != 0)
      state.SkipWithError("cannot write the floor file");
  }
  ::close(fd);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_FsyncFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
