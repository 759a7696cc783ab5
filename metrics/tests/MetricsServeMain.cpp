// SPDX-License-Identifier: MIT
// zindrel-metrics-serve HISTORY ADDRESS:PORT: the endpoint over a history
// file, as a recorder serves it, for the scrape tests. Prints "port N"
// once listening; ends on SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>

#include "metrics/HistoryMetrics.h"
#include "metrics/MetricsEndpoint.h"

namespace {
int gSignalPipe[2];
}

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
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) return 1;
  std::signal(SIGTERM, [](int) { [[maybe_unused]] auto n = ::write(gSignalPipe[0], "x", 1); });
  std::signal(SIGINT, [](int) { [[maybe_unused]] auto n = ::write(gSignalPipe[0], "x", 1); });
  QSocketNotifier notifier(gSignalPipe[1], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  return app.exec();
}
