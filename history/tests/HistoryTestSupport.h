// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <string>

// A scratch folder of its own per test, removed afterwards.
class TScratchDir {
 public:
  TScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zindrel-history-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, and pattern then holds
    // the created folder's real name. If it fails, FPath stays empty.
    if (mkdtemp(pattern.data()) != nullptr) FPath = pattern;
  }
  ~TScratchDir() {
    // Taking an error_code keeps a failed removal from throwing a filesystem error out of the
    // destructor.
    std::error_code ignored;
    // An empty FPath means no folder was made, so there is nothing to remove.
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ignored);
  }
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

// Seconds since the epoch of a UTC date and time.
inline std::int64_t Utc(int year, int month, int day, int hour = 0, int minute = 0,
                        int second = 0) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so Utc(2024, 3, 10, 5) stores 124 and 2; the
  // day is stored as given.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm reads the fields as UTC whatever TZ says, so expected times come out the same inside a
  // TZoneScope; mktime would shift them by the zone.
  return static_cast<std::int64_t>(timegm(&tm));
}

// Sets the process's time zone for the test's lifetime.
class TZoneScope {
 public:
  explicit TZoneScope(const char* zone) {
    const char* old = getenv("TZ");
    // Copied before setenv below, which may invalidate the pointer getenv returned.
    if (old != nullptr) FOld = old;
    // Kept apart from FOld because an unset TZ and an empty one are different settings, and the
    // destructor has to restore the right one.
    FHadOld = old != nullptr;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TZoneScope() {
    if (FHadOld)
      setenv("TZ", FOld.c_str(), 1);
    else
      unsetenv("TZ");
    // Makes the C library take up the restored zone, as the constructor does for the new one.
    tzset();
  }

 private:
  std::string FOld;
  bool FHadOld = false;
};

// A second connection to a database, as another program would hold it.
class TOtherConnection {
 public:
  explicit TOtherConnection(const std::string& path) { sqlite3_open(path.c_str(), &FDb); }
  ~TOtherConnection() { sqlite3_close(FDb); }
  // Returns SQLite's result code, SQLITE_OK on success; any rows are dropped.
  int Exec(const std::string& sql) {
    return sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, nullptr);
  }
  std::int64_t Int(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    // Stays -1 if the statement fails to prepare or yields no row; an SQL NULL reads as 0.
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(FDb, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      value = sqlite3_column_int64(s, 0);
    // Harmless on the null statement a failed prepare leaves. A statement left open would make
    // sqlite3_close refuse with SQLITE_BUSY.
    sqlite3_finalize(s);
    return value;
  }
  std::string Text(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(FDb, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      // The text belongs to the statement, so it is copied before the finalize. An SQL NULL gives
      // a null pointer and leaves value empty, just as a failure or no row does.
      if (text != nullptr) value = text;
    }
    sqlite3_finalize(s);
    return value;
  }

 private:
  sqlite3* FDb = nullptr;
};

// A file of the first version of the schema, with one interface, one
// bucket (slot 1904) and an allowance.
inline constexpr const char* kFirstVersionFile = R"sql(
CREATE TABLE interfaces(id INTEGER PRIMARY KEY, name TEXT NOT NULL,
  address TEXT NOT NULL DEFAULT '', first_seen_utc INTEGER NOT NULL, UNIQUE(name, address));
CREATE TABLE traffic(interface_id INTEGER NOT NULL REFERENCES interfaces(id),
  slot INTEGER NOT NULL, received INTEGER NOT NULL DEFAULT 0, sent INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(interface_id, slot)) WITHOUT ROWID;
CREATE TABLE allowances(interface_id INTEGER PRIMARY KEY REFERENCES interfaces(id),
  limit_bytes INTEGER NOT NULL, reset_day INTEGER NOT NULL,
  notified_period_utc INTEGER NOT NULL DEFAULT 0, notified_percent INTEGER NOT NULL DEFAULT 0);
CREATE VIEW traffic_by_hour(interface, hour_utc, received, sent) AS
  SELECT i.name, strftime('%Y-%m-%dT%H', (t.slot / 4) * 3600, 'unixepoch'),
         SUM(t.received), SUM(t.sent)
  FROM traffic AS t JOIN interfaces AS i ON i.id = t.interface_id
  GROUP BY i.name, t.slot / 4;
INSERT INTO interfaces VALUES(1, 'eth0', '02:00:00:00:00:01', 0);
INSERT INTO traffic VALUES(1, 1904, 500, 50);
INSERT INTO allowances VALUES(1, 1000000, 5, 0, 0);
PRAGMA user_version=1;)sql";
