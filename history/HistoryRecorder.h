// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "history/HistoryTypes.h"

// The history's side of the tick: the octets each sample counted, added up in
// memory per interface and quarter hour until the next flush writes them.
// Recording touches no file; it allocates only when an interface or a
// quarter hour appears that the pending list has no room for yet.
class THistoryRecorder {
 public:
  struct TPending {
    std::size_t Interface = 0;  // index into Interfaces()
    std::int64_t Slot = 0;
    TTrafficTotals Bytes;
  };

  THistoryRecorder();

  // Adds one sample's octets (negative ones count as 0) to the bucket of
  // utcSeconds. name may be nullptr (""); address is 6 bytes or nullptr.
  void Record(const char* name, const std::uint8_t* address, std::int64_t received,
              std::int64_t sent, std::int64_t utcSeconds);

  // Whether an interface is physical, as the last look at the links found.
  struct TClass {
    TInterfaceKey Key;
    bool Physical = false;
  };
  // The classes the next flush stores (for interfaces that have rows),
  // replacing any not written yet.
  void SetClasses(std::vector<TClass> classes);
  const std::vector<TClass>& Classes() const { return FClasses; }

  // Every interface seen since construction, in the order first seen.
  const std::vector<TInterfaceKey>& Interfaces() const { return FInterfaces; }
  // What no flush has written yet.
  const std::vector<TPending>& Pending() const { return FPending; }
  bool Empty() const { return FPending.empty(); }
  // After a flush committed: the pending buckets and classes are on disk.
  void ClearPending();
  // After a flush failed: what another recorder held for it (a copy taken
  // for the write) is pending here again, beside what was recorded since;
  // its classes count where no newer ones were set.
  void Restore(const THistoryRecorder& unwritten);

  // The pending bytes of one interface in [fromUtc, toUtc).
  TTrafficTotals PendingTotals(const TInterfaceKey& key, std::int64_t fromUtc,
                               std::int64_t toUtc) const;

 private:
  std::size_t InterfaceIndex(const char* name, const std::uint8_t* address);

  std::vector<TInterfaceKey> FInterfaces;
  std::vector<TPending> FPending;
  std::vector<TClass> FClasses;
  std::size_t FLastInterface = SIZE_MAX;
  std::size_t FLastPending = SIZE_MAX;
};
