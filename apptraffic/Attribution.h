// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "apptraffic/AppIdentity.h"
#include "apptraffic/AppTraffic.h"
#include "apptraffic/SockDiag.h"

// What a socket had moved at the last dump, and its process once known.
// Owner is the application that held it when last seen held: a socket its
// program closed (no inode any more) keeps it to the end.
struct TSocketState {
  std::uint32_t Inode = 0;
  std::uint64_t Received = 0;
  std::uint64_t Sent = 0;
  int Pid = 0;  // 0: not looked for yet; -1: looked for, held by no process we can read
  std::uint32_t Seen = 0;
  std::uint8_t State = 0;
  std::shared_ptr<const TAppIdentity> Owner;
};

// A socket that moved bytes since the last dump.
struct TMovedSocket {
  const TTcpSocket* Socket;
  TSocketState* State;
  std::uint64_t Received;
  std::uint64_t Sent;
};

// Each socket's counters at the last dump, by cookie and inode, so a dump
// gives what each socket moved since the one before:
// - on the first dump (after construction, Reset or a failed dump) every
//   socket takes its baseline and moves nothing;
// - on later ones, a socket not seen before counts from zero: it did not
//   exist at the last dump, so all it moved, it moved since;
// - a socket that is gone adds nothing (what it moved after the last dump
//   is no longer known), and is forgotten;
// - counters that went down (a new socket behind a reused cookie and inode)
//   take a new baseline;
// - a socket that lost its inode (its program closed it) is the same
//   socket; one seen for the first time without an inode is nobody's
//   (Pid -1), and what it moved stays in Other.
class TSocketBaselines {
 public:
  // Takes a whole dump; moved gets the sockets that moved bytes, pointing
  // into sockets and into the baselines (valid until the next call). gone,
  // when given, gets the owners of the sockets that left while they could
  // still have moved bytes (not after both ends' FINs); departed, when
  // given, gets those sockets' last states by cookie, for the final counters
  // the exact helper may still tell.
  void Update(const std::vector<TTcpSocket>& sockets, std::vector<TMovedSocket>& moved,
              std::vector<std::shared_ptr<const TAppIdentity>>* gone = nullptr,
              std::vector<std::pair<std::uint64_t, TSocketState>>* departed = nullptr);
  // A dump failed: sockets it would have shown for the first time may be
  // older than the next dump, so that one takes their baselines.
  void Miss() { FPrimed = false; }
  void Reset();
  std::unordered_map<std::uint64_t, TSocketState>& States() { return FStates; }

 private:
  std::unordered_map<std::uint64_t, TSocketState> FStates;
  std::uint32_t FGeneration = 0;
  bool FPrimed = false;
};

// The applications' rows of an interval, bounded by what the interfaces
// moved: per direction, where the sockets account for more than the
// interfaces counted (their bytes were counted at a different instant, or
// went another way), every row is scaled by moved / attributed, rounded
// down, and the bytes the rounding leaves go one each to the rows with the
// largest remainders (of equal ones, the larger row's, then the earlier
// row's), so the rows add up to moved exactly. Rows left with
// nothing are dropped; the rest are sorted by bytes, most first, and Other
// (moved minus the rows, never negative) comes last.
std::vector<TAppUse> BoundToInterfaces(std::vector<TAppUse> apps, TInterfaceBytes moved);
