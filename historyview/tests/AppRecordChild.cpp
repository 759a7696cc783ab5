// SPDX-License-Identifier: MIT
// A meter that records traffic per application and is killed: every few
// milliseconds eth0 moves 1000 bytes received and 100 sent, shared out to
// one application and Other. Prints "R total" after each step and, as each
// flush is done, "F total": what had been recorded when that flush was
// asked, which the database must hold from then on.
// Usage: AppRecordChild DATABASE FLUSH_MS
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "historyview/HistoryKeeper.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  QCoreApplication app(argc, argv);
  THistoryKeeper keeper(argv[1], std::atoi(argv[2]));
  if (!keeper.Open() || !keeper.WaitOpened()) return 3;
  keeper.SetRecordingApps(true);

  long long total = 0;
  std::deque<long long> asked;
  // After the keeper's own slot, which asked for the flush: nothing is
  // recorded between the two, so the flush takes in at least this much.
  QObject::connect(keeper.FlushTimer(), &QTimer::timeout, [&] { asked.push_back(total); });
  QObject::connect(&keeper, &THistoryKeeper::Changed, [&] {
    if (asked.empty()) return;
    std::printf("F %lld\n", asked.front());
    std::fflush(stdout);
    asked.pop_front();
  });
  TAppUse curl, other;
  curl.Id = curl.Name = "curl";
  curl.Received = 700;
  curl.Sent = 70;
  other.Received = 300;
  other.Sent = 30;
  static constexpr std::uint8_t kAddress[6] = {2, 0, 0, 0, 0, 1};
  QTimer step;
  step.setInterval(5);
  QObject::connect(&step, &QTimer::timeout, [&] {
    keeper.Record("eth0", kAddress, 1000, 100);
    keeper.RecordApps("eth0", {curl, other});
    total += 1000;
    std::printf("R %lld\n", total);
    std::fflush(stdout);
  });
  step.start();
  // Should nobody kill it.
  QTimer::singleShot(60'000, &app, &QCoreApplication::quit);
  return app.exec();
}
