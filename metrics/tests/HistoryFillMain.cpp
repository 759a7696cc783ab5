// SPDX-License-Identifier: MIT
// zindrel-history-fill HISTORY NAME RECEIVED SENT: adds the bytes to the
// physical interface NAME now, through the meter's own writer, for the
// scrape tests.
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

#include "history/HistoryRecorder.h"
#include "history/TrafficHistory.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: zindrel-history-fill HISTORY NAME RECEIVED SENT\n", stderr);
    return 2;
  }
  try {
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    THistoryStore store(argv[1], now);
    THistoryRecorder recorder;
    recorder.Record(argv[2], nullptr, std::stoll(argv[3]), std::stoll(argv[4]), now);
    recorder.SetClasses({{{argv[2], {}}, true}});
    store.Flush(recorder, now);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zindrel-history-fill: %s\n", e.what());
    return 1;
  }
  return 0;
}
