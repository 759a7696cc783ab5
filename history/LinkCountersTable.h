// SPDX-License-Identifier: MIT
#pragma once

#include <sqlite3.h>

#include <vector>

#include "history/BetweenRuns.h"
#include "history/SqliteStatement.h"

// The links' counters as the last flush accounted for them (link_counters),
// on the store's connection; the next writer compares with them. Counters
// are 64-bit unsigned, stored in SQLite's signed integers bit for bit.
// Every call throws ESqlite; the store tells the user.
class TLinkCountersTable {
 public:
  void Prepare(sqlite3* db);
  void Close();

  // Replaces the stored counters with links, all seen at run, inside the
  // caller's transaction.
  void Replace(const std::vector<TLinkMark>& links, const TRunMark& run);
  std::vector<TStoredLinkMark> All();

 private:
  TStatement FClear, FInsert, FSelect;
};
