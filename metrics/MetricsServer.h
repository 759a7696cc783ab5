// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTcpServer>
#include <cstdint>
#include <string>

#include "metrics/MetricsEndpoint.h"

class QTcpSocket;
class TConnection;

// The endpoint's server, on the endpoint's thread: every step is a
// non-blocking read or write of a socket, or the text from its cache.
class TMetricsServer : public QObject {
 public:
  TMetricsServer(TMetricsTextSource text, TMetricsEndpoint::TLimits limits);

  bool Listen(const std::string& address, std::uint16_t port, std::string& error);
  std::uint16_t Port() const { return FServer->serverPort(); }
  // Closes the listener and every connection.
  void Stop();

 private:
  void Server_NewConnection();
  void Serve(QTcpSocket* socket, TConnection* connection);
  std::string Text(TMetricsFormat format);

  TMetricsTextSource FText;
  TMetricsEndpoint::TLimits FLimits;
  QTcpServer* FServer;  // a child: it moves to the thread with its owner
  int FOpen = 0;
  int FRefused = 0;  // answered 503, not yet closed
  struct TCache {
    std::string Text;
    QElapsedTimer Age;
  } FCache[2];
};
