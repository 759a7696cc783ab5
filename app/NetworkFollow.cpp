// SPDX-License-Identifier: MIT
#include "app/NetworkFollow.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>

// Drains the watch when its descriptor turns readable; a drain that reports a change starts a
// one-shot timer, whose timeout emits Settled.
TNetworkFollow::TNetworkFollow(int settleMs, QObject* parent)
    : QObject(parent), FWatch(std::make_unique<TNetworkWatch>()), FSettle(new QTimer(this)) {
  FSettle->setSingleShot(true);
  FSettle->setInterval(settleMs);
  connect(FSettle, &QTimer::timeout, this, &TNetworkFollow::Settled);
  if (FWatch->Fd() < 0) {
    // The meter still works; it only reads the interfaces it found at start.
    std::fprintf(stderr, "Zindrel: not following network changes: %s\n", FWatch->Error().c_str());
    return;
  }
  FNotifier = new QSocketNotifier(FWatch->Fd(), QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] {
    if (FWatch->Drain()) Changed();
  });
}

TNetworkFollow::~TNetworkFollow() = default;

void TNetworkFollow::Changed() {
  // Restarting a running timer would let steady changes put Settled off forever; at 500 ms,
  // changes at 0 and 400 give one Settled near 500.
  if (!FSettle->isActive()) FSettle->start();
}
