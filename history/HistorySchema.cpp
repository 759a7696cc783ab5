// SPDX-License-Identifier: MIT
#include "history/HistorySchema.h"

#include <iterator>
#include <string>

#include "history/SqliteStatement.h"
#include "history/TrafficHistory.h"

namespace {

// Schema steps: kMigrations[v] brings a database of user_version v to v + 1.
// The view traffic_by_hour is the users' own door into the data and keeps
// its name and columns in every version.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE interfaces(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  address TEXT NOT NULL DEFAULT '',
  first_seen_utc INTEGER NOT NULL,
  UNIQUE(name, address));
CREATE TABLE traffic(
  interface_id INTEGER NOT NULL REFERENCES interfaces(id),
  slot INTEGER NOT NULL,
  received INTEGER NOT NULL DEFAULT 0,
  sent INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(interface_id, slot)) WITHOUT ROWID;
CREATE TABLE allowances(
  interface_id INTEGER PRIMARY KEY REFERENCES interfaces(id),
  limit_bytes INTEGER NOT NULL,
  reset_day INTEGER NOT NULL,
  notified_period_utc INTEGER NOT NULL DEFAULT 0,
  notified_percent INTEGER NOT NULL DEFAULT 0);
CREATE VIEW traffic_by_hour(interface, hour_utc, received, sent) AS
  SELECT i.name, strftime('%Y-%m-%dT%H', (t.slot / 4) * 3600, 'unixepoch'),
         SUM(t.received), SUM(t.sent)
  FROM traffic AS t JOIN interfaces AS i ON i.id = t.interface_id
  GROUP BY i.name, t.slot / 4;
)sql",
    // Whether the interface was physical when last seen (the link table's
    // rule), for the totals of "all physical interfaces".
    R"sql(
ALTER TABLE interfaces ADD COLUMN physical INTEGER NOT NULL DEFAULT 0;
)sql",
    // A monthly allowance on a group of interfaces rather than one: all
    // physical interfaces (name ':physical'), summed over the interfaces
    // stored as physical and not excluded by the user.
    R"sql(
CREATE TABLE group_allowances(
  name TEXT PRIMARY KEY,
  limit_bytes INTEGER NOT NULL,
  reset_day INTEGER NOT NULL,
  notified_period_utc INTEGER NOT NULL DEFAULT 0,
  notified_percent INTEGER NOT NULL DEFAULT 0);
)sql",
    // The thresholds announced, as a list of percentages; notified_percent
    // stays the highest announced in the period.
    R"sql(
ALTER TABLE allowances ADD COLUMN thresholds TEXT NOT NULL DEFAULT '80,100';
ALTER TABLE group_allowances ADD COLUMN thresholds TEXT NOT NULL DEFAULT '80,100';
)sql",
    // Traffic per application and local day, kept only while the user
    // asks for it (preference 'record_apps'): an application's id (empty
    // for Other, what no application accounts for) and name, and bytes;
    // nothing of its connections. interface is the interface's name, or
    // ':physical' for all physical interfaces as one.
    R"sql(
CREATE TABLE app_traffic(
  interface TEXT NOT NULL,
  day_local TEXT NOT NULL,
  app TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  received INTEGER NOT NULL DEFAULT 0,
  sent INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(interface, day_local, app)) WITHOUT ROWID;
CREATE TABLE preferences(
  name TEXT PRIMARY KEY,
  value INTEGER NOT NULL) WITHOUT ROWID;
CREATE VIEW traffic_by_app_day(interface, day_local, app, received, sent) AS
  SELECT interface, day_local, name, SUM(received), SUM(sent)
  FROM app_traffic
  GROUP BY interface, day_local, name;
)sql",
    // Every link's counters as the last flush accounted for them, with the
    // kernel's boot id, the network namespace (inode of /proc/self/ns/net)
    // and the time (UTC, and seconds since the boot): the next writer
    // counts what moved in between where it is the same interface of the
    // same boot. Counters are unsigned 64-bit, stored bit for bit.
    R"sql(
CREATE TABLE link_counters(
  name TEXT PRIMARY KEY,
  kernel_index INTEGER NOT NULL,
  address TEXT NOT NULL DEFAULT '',
  received INTEGER NOT NULL,
  sent INTEGER NOT NULL,
  boot_id TEXT NOT NULL,
  netns INTEGER NOT NULL,
  seen_utc INTEGER NOT NULL,
  boot_seconds INTEGER NOT NULL) WITHOUT ROWID;
)sql",
    // Who may be behind each day's Other: the programs that held UDP
    // sockets, or whose connections closed unseen. Names only, no bytes.
    R"sql(
CREATE TABLE app_other_sources(
  interface TEXT NOT NULL,
  day_local TEXT NOT NULL,
  kind TEXT NOT NULL CHECK(kind IN ('udp', 'closed')),
  name TEXT NOT NULL,
  PRIMARY KEY(interface, day_local, kind, name)) WITHOUT ROWID;
)sql",
};
static_assert(std::size(kMigrations) == THistoryStore::kSchemaVersion);

}  // namespace

int StoredSchemaVersion(sqlite3* db) {
  TStatement version(db, "PRAGMA user_version");
  const int found = version.Step() ? static_cast<int>(version.Int(0)) : 0;
  version.Reset();
  return found;
}

void MigrateSchema(sqlite3* db, int from) {
  constexpr int kSchemaVersion = THistoryStore::kSchemaVersion;
  ExecSql(db, "BEGIN IMMEDIATE");
  try {
    for (int v = from < 0 ? 0 : from; v < kSchemaVersion; ++v) ExecSql(db, kMigrations[v]);
    ExecSql(db, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
    ExecSql(db, "COMMIT");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}
