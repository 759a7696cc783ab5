#include "app/NetworkFollow.h"

#include <QSocketNotifier>
#include <QTimer>

TNetworkFollow::TNetworkFollow(int settleMs, QObject* parent)
    : QObject(parent), FWatch(std::make_unique<TNetworkWatch>()), FSettle(new QTimer(this)) {
  FSettle->setSingleShot(true);
  FSettle->setInterval(settleMs);
  connect(FSettle, &QTimer::timeout, this, &TNetworkFollow::Settled);
  if (FWatch->Fd() < 0) return;  // the meter still works, it just won't follow
  FNotifier = new QSocketNotifier(FWatch->Fd(), QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] {
    if (FWatch->Drain()) Changed();
  });
}

TNetworkFollow::~TNetworkFollow() = default;

void TNetworkFollow::Changed() {
  if (!FSettle->isActive()) FSettle->start();
}
