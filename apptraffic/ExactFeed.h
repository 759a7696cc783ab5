// SPDX-License-Identifier: MIT
// The meter's side of the exact helper's socket: reads the final counters
// of the user's destroyed TCP sockets, when the helper runs. No Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exacthelper/ExactRecord.h"

class TExactFeed {
 public:
  // path: the helper's socket (ExactSocketPath()); "" for none.
  explicit TExactFeed(std::string path);
  ~TExactFeed();
  TExactFeed(const TExactFeed&) = delete;
  TExactFeed& operator=(const TExactFeed&) = delete;

  // Appends what the helper sent since the last call, without waiting.
  // Unconnected, it tries to connect (at most once a second, nowMs being
  // a monotonic clock in milliseconds); a helper not of this user is not
  // listened to. Messages that are not whole records are passed over.
  void Drain(std::int64_t nowMs, std::vector<TExactRecord>& records);
  bool Connected() const { return FFd >= 0; }
  // Messages passed over since construction.
  std::uint64_t Rejected() const { return FRejected; }

 private:
  void Close();

  std::string FPath;
  int FFd = -1;
  std::int64_t FLastTryMs = 0;
  bool FTried = false;
  std::uint64_t FRejected = 0;
};
