// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaObject>
#include <QThread>
#include <cstdint>

#include "historyview/HistoryKeeper.h"
#include "tick/TrafficSink.h"

// The history keeper as the tick's sink: each tick's bytes go to Record,
// and the first tick's flush reads today's stored totals.
class THistorySink : public ITrafficSink {
 public:
  explicit THistorySink(THistoryKeeper* history) : FHistory(history) {}
  void Record(const char* name, const std::uint8_t* address, std::int64_t received,
              std::int64_t sent, std::int64_t receivedCounter, std::int64_t sentCounter) override {
    FHistory->Record(name, address, received, sent, receivedCounter, sentCounter);
  }
  // The keeper is its thread's: from a tick thread the flush is queued there.
  void FirstTick() override {
    if (QThread::currentThread() == FHistory->thread()) return FHistory->Flush();
    QMetaObject::invokeMethod(
        FHistory, [history = FHistory] { history->Flush(); }, Qt::QueuedConnection);
  }

 private:
  THistoryKeeper* FHistory;
};
