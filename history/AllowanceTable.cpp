// SPDX-License-Identifier: MIT
#include "history/AllowanceTable.h"

#include <utility>
#include <vector>

#include "history/Allowance.h"

namespace {

// An allowance's columns, after the key in parameter 1 (an interface's id
// or a group's name).
TStatement& BindAllowance(TStatement& s, const TAllowance& allowance) {
  // The numbers must match both upserts, which share parameters 2 to 6 and differ only in the key.
  return s.Bind(2, allowance.LimitBytes)
      .Bind(3, static_cast<std::int64_t>(allowance.ResetDay))
      .Bind(4, allowance.NotifiedPeriod)
      .Bind(5, static_cast<std::int64_t>(allowance.NotifiedPercent))
      .Bind(6, ThresholdsText(allowance.Thresholds));
}

// The allowance of a select bound to its key, if there is one; a list of
// thresholds that does not read (edited by hand) is the default one.
std::optional<TAllowance> ReadAllowance(TStatement& s) {
  // Serves both selects, so they must list the same columns in the same order: the fields are
  // filled by position.
  if (!s.Step()) return std::nullopt;
  TAllowance a{s.Int(0), static_cast<int>(s.Int(1)), s.Int(2), static_cast<int>(s.Int(3))};
  if (auto thresholds = ParseThresholds(s.Text(4))) a.Thresholds = std::move(*thresholds);
  // Only one row is wanted, and a SELECT left in mid-step keeps SQLite's read transaction open. It
  // comes last, once every column has been read.
  s.Reset();
  return a;
}

}  // namespace

void TAllowanceTable::Prepare(sqlite3* db) {
  FSelect = TStatement(db,
                       "SELECT limit_bytes, reset_day, notified_period_utc, "
                       "notified_percent, thresholds FROM allowances WHERE interface_id = ?1");
  // An existing row is updated in place, where excluded stands for the values that were to be
  // inserted. ON CONFLICT needs a unique key on interface_id, or SQLite refuses to prepare this.
  FUpsert = TStatement(
      db,
      "INSERT INTO allowances(interface_id, limit_bytes, reset_day, notified_period_utc, "
      "notified_percent, thresholds) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
      "ON CONFLICT(interface_id) DO UPDATE SET "
      "limit_bytes = excluded.limit_bytes, reset_day = excluded.reset_day, "
      "notified_period_utc = excluded.notified_period_utc, "
      "notified_percent = excluded.notified_percent, thresholds = excluded.thresholds");
  FDelete = TStatement(db, "DELETE FROM allowances WHERE interface_id = ?1");
  FSelectGroup = TStatement(db,
                            "SELECT limit_bytes, reset_day, notified_period_utc, "
                            "notified_percent, thresholds FROM group_allowances WHERE name = ?1");
  FUpsertGroup =
      TStatement(db,
                 "INSERT INTO group_allowances(name, limit_bytes, reset_day, notified_period_utc, "
                 "notified_percent, thresholds) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
                 "ON CONFLICT(name) DO UPDATE SET "
                 "limit_bytes = excluded.limit_bytes, reset_day = excluded.reset_day, "
                 "notified_period_utc = excluded.notified_period_utc, "
                 "notified_percent = excluded.notified_percent, thresholds = excluded.thresholds");
  FDeleteGroup = TStatement(db, "DELETE FROM group_allowances WHERE name = ?1");
}

// Assigning empty statements drops the prepared ones; sqlite3_close refuses with SQLITE_BUSY while
// any remain on the connection. Prepare must run again before further use.
void TAllowanceTable::Close() {
  for (TStatement* s : {&FSelect, &FUpsert, &FDelete, &FSelectGroup, &FUpsertGroup, &FDeleteGroup})
    *s = TStatement();
}

std::optional<TAllowance> TAllowanceTable::Of(std::int64_t interfaceId) {
  FSelect.Bind(1, interfaceId);
  return ReadAllowance(FSelect);
}

// Turning an allowance off deletes its row, and with it the record of what was announced.
void TAllowanceTable::Set(std::int64_t interfaceId, const std::optional<TAllowance>& allowance) {
  if (!allowance) {
    FDelete.Bind(1, interfaceId).Run();
    return;
  }
  // The key goes in first, then BindAllowance fills the rest of the same statement. The whole row
  // is overwritten, so a caller changing just the limit must pass the other fields as they were
  // read, or the announced period and percent are lost.
  BindAllowance(FUpsert.Bind(1, interfaceId), *allowance).Run();
}

std::optional<TAllowance> TAllowanceTable::OfGroup(const std::string& group) {
  FSelectGroup.Bind(1, group);
  return ReadAllowance(FSelectGroup);
}

void TAllowanceTable::SetGroup(const std::string& group,
                               const std::optional<TAllowance>& allowance) {
  if (!allowance) {
    FDeleteGroup.Bind(1, group).Run();
    return;
  }
  // As in Set, every column is replaced, the announcement record included.
  BindAllowance(FUpsertGroup.Bind(1, group), *allowance).Run();
}
