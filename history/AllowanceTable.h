// SPDX-License-Identifier: MIT
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include "history/SqliteStatement.h"
#include "history/TrafficHistory.h"

// The history's monthly allowances: an interface's (allowances, by its id)
// and a group's (group_allowances, by the group's name), on the store's
// connection. Every call throws ESqlite; the store tells the user.
class TAllowanceTable {
 public:
  // Prepares the statements on db, whose schema is this program's.
  void Prepare(sqlite3* db);
  // Lets the statements go, before the connection closes.
  void Close();

  std::optional<TAllowance> Of(std::int64_t interfaceId);
  // nullopt turns the allowance off.
  void Set(std::int64_t interfaceId, const std::optional<TAllowance>& allowance);
  std::optional<TAllowance> OfGroup(const std::string& group);
  void SetGroup(const std::string& group, const std::optional<TAllowance>& allowance);

 private:
  TStatement FSelect, FUpsert, FDelete, FSelectGroup, FUpsertGroup, FDeleteGroup;
};
