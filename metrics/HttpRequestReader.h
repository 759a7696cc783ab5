// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "metrics/MetricsText.h"

// The part of HTTP/1.1 that a scrape needs, read from bytes as they come,
// with a bound: a request's line and headers take at most kMaxRequest
// bytes, and nothing else is ever held. No Qt, so that it can be fuzzed.

struct THttpRequest {
  std::string Method;
  std::string Path;  // the target's path, its query left off
  bool KeepAlive = true;
  bool HasBody = false;           // a body follows: it is not read, the connection closes
  bool WantsOpenMetrics = false;  // Accept names application/openmetrics-text
};

class THttpRequestReader {
 public:
  static constexpr std::size_t kMaxRequest = 8192;

  enum class TState {
    NeedMore,    // no whole request yet
    Complete,    // Request() holds one; Next() goes on with what followed it
    TooLarge,    // over kMaxRequest: answer 431, then close
    Bad,         // not HTTP/1.x: answer 400, then close
    BadVersion,  // HTTP of another major version: answer 505, then close
  };

  // Takes the bytes that arrived, at most kMaxRequest held: beyond it they
  // are left off, Next() says TooLarge or, after a whole request, that the
  // connection closes after its answer.
  void Feed(std::string_view bytes);
  // The next request among the bytes held.
  TState Next();
  const THttpRequest& Request() const { return FRequest; }
  std::size_t Held() const { return FBuffer.size(); }
  // How many bytes Feed takes now: read no more than that off a connection.
  std::size_t Room() const { return kMaxRequest - FBuffer.size(); }

 private:
  std::string FBuffer;
  bool FOverflow = false;
  THttpRequest FRequest;
};

// What goes back on the connection, and whether it closes after that.
struct THttpAnswer {
  int Status = 0;
  std::string Bytes;
  bool Close = false;
};

// The answer to a whole request: GET or HEAD of /metrics (a query left
// off) gets text(format) in the format the Accept header asks for (the
// classic text unless OpenMetrics is named); any other path 404; another
// method 405 with Allow. text throwing gives 503.
using TMetricsTextSource = std::function<std::string(TMetricsFormat)>;
THttpAnswer AnswerRequest(const THttpRequest& request, const TMetricsTextSource& text);
// The answer to a state that is not Complete nor NeedMore; always closes.
THttpAnswer AnswerRefusal(THttpRequestReader::TState state);
// 503 for a connection over the cap; closes.
THttpAnswer AnswerBusy();
