// SPDX-License-Identifier: MIT
#include "history/AppTrafficTable.h"

#include "history/AppDayRecorder.h"

// Keeps per-application daily traffic, the programs behind Other and integer preferences in SQLite
// through statements prepared once and reused. Recorder rows flow in through Add and come back
// summed over a range of days. Prepare has to run before any other call, and Close empties the
// statements until it runs again.
void TAppTrafficTable::Prepare(sqlite3* db) {
  // On conflict the bare received and sent are the stored values and excluded holds the new ones:
  // 100 stored plus 40 added gives 140. Adding the same recorder twice therefore counts its bytes
  // twice.
  FAddDay = TStatement(
      db,
      "INSERT INTO app_traffic(interface, day_local, app, name, received, sent) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(interface, day_local, app) DO UPDATE SET "
      "name = excluded.name, received = received + excluded.received, "
      "sent = sent + excluded.sent");
  // Days are compared as text, which follows date order for "YYYY-MM-DD"; both ends are included.
  // If a name changed within the range, MAX takes the greatest in text order, not the latest.
  FSelectDays = TStatement(db,
                           "SELECT app, MAX(name), SUM(received), SUM(sent) FROM app_traffic "
                           "WHERE interface = ?1 AND day_local >= ?2 AND day_local <= ?3 "
                           "GROUP BY app ORDER BY SUM(received) + SUM(sent) DESC, app");
  FAddSource =
      TStatement(db,
                 "INSERT OR IGNORE INTO app_other_sources(interface, day_local, kind, name) "
                 "VALUES(?1, ?2, ?3, ?4)");
  FSelectSources =
      TStatement(db,
                 "SELECT DISTINCT name FROM app_other_sources WHERE interface = ?1 "
                 "AND kind = ?2 AND day_local >= ?3 AND day_local <= ?4 ORDER BY name");
  FSelectPreference = TStatement(db, "SELECT value FROM preferences WHERE name = ?1");
  FUpsertPreference = TStatement(db,
                                 "INSERT INTO preferences(name, value) VALUES(?1, ?2) "
                                 "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
}

void TAppTrafficTable::Close() {
  for (TStatement* s : {&FAddDay, &FSelectDays, &FSelectPreference, &FUpsertPreference, &FAddSource,
                        &FSelectSources})
    *s = TStatement();
}

// The recorder is left untouched: its rows must be cleared by the caller once the transaction
// commits, and not before, or a rollback would lose them.
void TAppTrafficTable::Add(const TAppDayRecorder& apps) {
  // An empty id is Other, which is stored without a name whatever the recorder holds.
  for (const TAppDayRecorder::TPending& a : apps.Pending())
    FAddDay.Bind(1, a.Interface)
        .Bind(2, a.Day)
        .Bind(3, a.App)
        .Bind(4, a.App.empty() ? std::string() : a.Name)
        .Bind(5, a.Bytes.Received)
        .Bind(6, a.Bytes.Sent)
        .Run();
  for (const TAppDayRecorder::TSource& s : apps.Sources())
    FAddSource.Bind(1, s.Interface).Bind(2, s.Day).Bind(3, s.Kind).Bind(4, s.Name).Run();
}

// The kind is parameter 2 here, ahead of the days, unlike the order in Totals.
std::vector<std::string> TAppTrafficTable::OtherSources(const std::string& interface,
                                                        const std::string& kind,
                                                        const std::string& firstDay,
                                                        const std::string& lastDay) {
  std::vector<std::string> names;
  FSelectSources.Bind(1, interface).Bind(2, kind).Bind(3, firstDay).Bind(4, lastDay);
  while (FSelectSources.Step()) names.push_back(FSelectSources.Text(0));
  return names;
}

std::vector<TAppTotal> TAppTrafficTable::Totals(const std::string& interface,
                                                const std::string& firstDay,
                                                const std::string& lastDay) {
  std::vector<TAppTotal> list;
  FSelectDays.Bind(1, interface).Bind(2, firstDay).Bind(3, lastDay);
  // Reading until Step returns false finishes the select, so no Reset follows. Thanks to GROUP BY,
  // a range without traffic gives no rows rather than one of NULL sums.
  while (FSelectDays.Step())
    list.push_back(
        {FSelectDays.Text(0), FSelectDays.Text(1), {FSelectDays.Int(2), FSelectDays.Int(3)}});
  return list;
}

std::optional<std::int64_t> TAppTrafficTable::Preference(const std::string& name) {
  FSelectPreference.Bind(1, name);
  if (!FSelectPreference.Step()) return std::nullopt;
  const std::int64_t value = FSelectPreference.Int(0);
  // Only the first row is read, so the select is ended by hand, after its value has been taken.
  FSelectPreference.Reset();
  return value;
}

void TAppTrafficTable::SetPreference(const std::string& name, std::int64_t value) {
  FUpsertPreference.Bind(1, name).Bind(2, value).Run();
}
