// SPDX-License-Identifier: MIT
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/SqliteStatement.h"
#include "history/TrafficHistory.h"

class TAppDayRecorder;

// The history's traffic per application and local day (app_traffic) and
// the user's preferences, on the store's connection. Every call throws
// ESqlite; the store tells the user.
class TAppTrafficTable {
 public:
  // Prepares the statements on db, whose schema is this program's.
  void Prepare(sqlite3* db);
  // Lets the statements go, before the connection closes.
  void Close();

  // Adds the recorder's pending day totals, inside the caller's transaction.
  void Add(const TAppDayRecorder& apps);
  // See THistoryStore::AppTotals.
  std::vector<TAppTotal> Totals(const std::string& interface, const std::string& firstDay,
                                const std::string& lastDay);

  // See THistoryStore::OtherSources.
  std::vector<std::string> OtherSources(const std::string& interface, const std::string& kind,
                                        const std::string& firstDay, const std::string& lastDay);
  // A preference's value; nullopt while never set.
  std::optional<std::int64_t> Preference(const std::string& name);
  void SetPreference(const std::string& name, std::int64_t value);

 private:
  TStatement FAddDay, FSelectDays, FSelectPreference, FUpsertPreference, FAddSource, FSelectSources;
};
