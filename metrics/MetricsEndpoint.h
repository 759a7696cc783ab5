// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "metrics/HttpRequestReader.h"

class QThread;
class TMetricsServer;

// GET /metrics over HTTP/1.1, served on a thread of its own so that nothing
// a client does (or fails to do) can hold up the caller's thread. Bounded:
// a request of at most 8 KiB, a whole request within the request time
// (else the connection is dropped), at most MaxConnections at once (more
// are answered 503 and closed), and the text built at most once per
// CacheMs however many ask. text is called on the endpoint's thread.
class TMetricsEndpoint {
 public:
  struct TLimits {
    int MaxConnections = 128;
    int RequestTimeoutMs = 5000;
    int CacheMs = 1000;
  };

  TMetricsEndpoint(TMetricsTextSource text, TLimits limits);
  explicit TMetricsEndpoint(TMetricsTextSource text) : TMetricsEndpoint(std::move(text), {}) {}
  // Closes every connection and ends the thread.
  ~TMetricsEndpoint();
  TMetricsEndpoint(const TMetricsEndpoint&) = delete;
  TMetricsEndpoint& operator=(const TMetricsEndpoint&) = delete;

  // Listens on a numeric address and port (0: one the system picks); false
  // with the reason in error when it cannot (in use, no such address).
  bool Start(const std::string& address, std::uint16_t port, std::string& error);
  // The port listened on, once started.
  std::uint16_t Port() const { return FPort; }

 private:
  TMetricsTextSource FText;
  TLimits FLimits;
  std::unique_ptr<QThread> FThread;
  TMetricsServer* FServer = nullptr;  // lives on FThread
  std::uint16_t FPort = 0;
};
