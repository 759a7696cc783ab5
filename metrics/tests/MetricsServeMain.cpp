// SPDX-License-Identifier: MIT
// zindrel-metrics-serve HISTORY ADDRESS:PORT: the endpoint over a history
// file, as a recorder serves it, for the scrape tests and the load bench.
// Prints "port N" once listening. Its own thread ticks every 100 ms, as a
// recorder's does; on SIGTERM or SIGINT it prints how late the ticks came
// ("ticks N late-max-ms M late-p99-ms P") and ends.
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "metrics/HistoryMetrics.h"
#include "metrics/MetricsEndpoint.h"

namespace {

int gSignalPipe[2];

void Signalled(int) {
  [[maybe_unused]] const auto n = ::write(gSignalPipe[0], "x", 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TMetricsAddress address;
  if (argc != 3 || !ParseMetricsAddress(argv[2], address)) {
    std::fputs("usage: zindrel-metrics-serve HISTORY ADDRESS:PORT\n", stderr);
    return 2;
  }
  const std::string history = argv[1];
  TMetricsEndpoint endpoint([history](TMetricsFormat format) {
    return HistoryMetricsText(history, {}, static_cast<std::int64_t>(std::time(nullptr)), format,
                              true);
  });
  std::string error;
  if (!endpoint.Start(address.Address, address.Port, error)) {
    std::fprintf(stderr, "zindrel-metrics-serve: %s\n", error.c_str());
    return 1;
  }
  std::printf("port %u\n", endpoint.Port());
  std::fflush(stdout);

  constexpr int kTickMs = 100;
  std::vector<qint64> late;
  QElapsedTimer clock;
  clock.start();
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 due = static_cast<qint64>(late.size() + 1) * kTickMs;
    late.push_back(std::max<qint64>(0, clock.elapsed() - due));
  });
  tick.start(kTickMs);

  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) return 1;
  std::signal(SIGTERM, Signalled);
  std::signal(SIGINT, Signalled);
  QSocketNotifier notifier(gSignalPipe[1], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  const int status = app.exec();
  std::vector<qint64> sorted = late;
  std::sort(sorted.begin(), sorted.end());
  std::printf("ticks %zu late-max-ms %lld late-p99-ms %lld\n", sorted.size(),
              static_cast<long long>(sorted.empty() ? 0 : sorted.back()),
              static_cast<long long>(sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100]));
  return status;
}
