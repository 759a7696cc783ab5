// SPDX-License-Identifier: MIT
// The tick beside a flush that cannot write: another connection holds the
// database's write lock, so every flush waits out SQLite's busy timeout and
// fails (keeping its bytes), over and over. Prints the time each tick spent
// recording and the gaps between ticks, with the flushes free and with them
// blocked, and what one blocked flush takes: the stall a tick on the same
// thread would see. Run from a folder on the disk to be measured (or set
// ZINDREL_BENCH_DIR).
#include <sqlite3.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "historyview/HistoryKeeper.h"

namespace {

using TClock = std::chrono::steady_clock;

double Micros(TClock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

struct TFigures {
  std::vector<double> Record, Gap;
};

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// 3000 ticks 1 ms apart, a flush asked every 100 of them.
TFigures Run(THistoryKeeper& keeper) {
  TFigures f;
  const std::uint8_t mac[6] = {2, 0, 0, 0, 0, 1};
  TClock::time_point last{};
  for (int i = 0; i < 3000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = TClock::now();
    if (i > 0) f.Gap.push_back(Micros(start - last) - 1000.0);
    last = start;
    keeper.Record("eth0", mac, 125'000, 12'500);
    f.Record.push_back(Micros(TClock::now() - start));
    if (i % 100 == 99) keeper.Flush();
  }
  return f;
}

void Print(const char* what, const TFigures& f) {
  std::printf(
      "%-26s record p50 %6.2f us  p99 %6.2f us  max %8.1f us | gap-1ms p99 %8.1f us  max %8.1f "
      "us\n",
      what, Percentile(f.Record, 0.5), Percentile(f.Record, 0.99), Percentile(f.Record, 1.0),
      Percentile(f.Gap, 0.99), Percentile(f.Gap, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const char* dir = std::getenv("ZINDREL_BENCH_DIR");
  std::string folder = std::string(dir != nullptr ? dir : ".") + "/zindrel-flush-bench-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return 2;
  const std::string path = folder + "/" + THistoryStore::kFileName;
  int status = 0;
  {
    THistoryKeeper keeper(path, 3'600'000);
    if (!keeper.Open()) return 2;
    Print("flushes free", Run(keeper));
    keeper.FlushAndWait();

    sqlite3* other = nullptr;
    sqlite3_open(path.c_str(), &other);
    if (sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) status = 3;
    Print("flushes blocked", Run(keeper));
    const auto start = TClock::now();
    keeper.FlushAndWait();
    std::printf(
        "one blocked flush          %8.1f ms (a tick on the writer's thread would wait "
        "this long)\n",
        Micros(TClock::now() - start) / 1000.0);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    if (!keeper.FlushAndWait() || keeper.Today().Received != 6000LL * 125'000) status = 4;
    QCoreApplication::processEvents();
  }
  std::filesystem::remove_all(folder);
  return status;
}
