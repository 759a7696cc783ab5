// SPDX-License-Identifier: MIT
#include "metrics/MetricsEndpoint.h"

#include <QMetaObject>
#include <QThread>

#include "metrics/MetricsServer.h"

// Runs the server on its own thread: Start moves it there before the thread begins, and Start and
// the destructor then reach it by blocking queued calls, which would deadlock if made from that
// same thread.
TMetricsEndpoint::TMetricsEndpoint(TMetricsTextSource text, TLimits limits)
    : FText(std::move(text)), FLimits(limits) {}

TMetricsEndpoint::~TMetricsEndpoint() {
  if (!FThread) return;
  QMetaObject::invokeMethod(
      FServer,
      [server = FServer] {
        // Runs while the event loop is still alive, since sockets and timers have to be torn down
        // on their own thread.
        server->Stop();
        delete server;
      },
      Qt::BlockingQueuedConnection);
  FThread->quit();
  FThread->wait();
}

bool TMetricsEndpoint::Start(const std::string& address, std::uint16_t port, std::string& error) {
  if (FThread) {
    error = "already started";
    return false;
  }
  FThread = std::make_unique<QThread>();
  FThread->setObjectName(QStringLiteral("metrics"));
  FServer = new TMetricsServer(FText, FLimits);
  FServer->moveToThread(FThread.get());
  FThread->start();
  bool listening = false;
  QMetaObject::invokeMethod(
      FServer,
      [&] {
        listening = FServer->Listen(address, port, error);
        FPort = FServer->Port();
      },
      Qt::BlockingQueuedConnection);
  return listening;
}
