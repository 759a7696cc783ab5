// SPDX-License-Identifier: MIT
// The helper's side of its socket: a SOCK_SEQPACKET socket in the user's
// runtime folder, mode 0600, that takes only peers of the helper's own
// user and only ever sends to them. No Qt.
#pragma once

#include <string>
#include <vector>

#include "exacthelper/ExactRecord.h"

class TExactServer {
 public:
  static constexpr int kMaxClients = 8;

  TExactServer() = default;
  ~TExactServer();
  TExactServer(const TExactServer&) = delete;
  TExactServer& operator=(const TExactServer&) = delete;

  // Listens at path (ExactSocketPath()); its folder must be a directory of
  // this user's that no one else may enter. "" when listening, else why not.
  std::string Listen(const std::string& path);
  int Fd() const { return FListen; }
  // A peer is waiting: takes it when it runs as this user, else closes it.
  void Accept();
  // Sends to every peer; one that went away or cannot keep up is dropped
  // (it reconnects and misses what it missed).
  void Send(const std::vector<TExactRecord>& records);
  int Clients() const { return static_cast<int>(FClients.size()); }

 private:
  int FListen = -1;
  std::string FPath;
  std::vector<int> FClients;
};
