// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <memory>

#include "netwatch/NetworkWatch.h"

class QSocketNotifier;
class QTimer;

// Tells once a burst of changes to the kernel's links or default routes is
// over. Nothing is polled: the watch's socket wakes the event loop only when
// something changed. Where no watch can be had (a line on stderr says why),
// Settled comes only after Changed is called.
class TNetworkFollow : public QObject {
  Q_OBJECT

 public:
  TNetworkFollow(int settleMs, QObject* parent);
  ~TNetworkFollow() override;

  // A change seen: the first of a burst starts the wait, the rest join it.
  void Changed();
  QTimer* SettleTimer() const { return FSettle; }
  // Whether the kernel's notifications reach this follow at all.
  bool Following() const { return FWatch->Fd() >= 0; }

 signals:
  void Settled();

 private:
  std::unique_ptr<TNetworkWatch> FWatch;
  QSocketNotifier* FNotifier = nullptr;
  QTimer* FSettle;
};
