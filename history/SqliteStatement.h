// SPDX-License-Identifier: MIT
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>

// The history's thin layer over SQLite, for the store's own files: a failed
// call throws ESqlite, and the store decides what the user is told.

// An SQLite failure: its result code.
struct ESqlite {
  int Code;
};

inline void CheckSqlite(int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) throw ESqlite{rc};
}

// Runs one or more statements that give no rows.
inline void ExecSql(sqlite3* db, const char* sql) {
  CheckSqlite(sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// A prepared statement, reset and unbound after each use.
class TStatement {
 public:
  TStatement() = default;
  TStatement(sqlite3* db, const char* sql) {
    CheckSqlite(sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr));
  }
  ~TStatement() { sqlite3_finalize(FStmt); }
  TStatement(TStatement&& other) noexcept : FStmt(std::exchange(other.FStmt, nullptr)) {}
  TStatement& operator=(TStatement&& other) noexcept {
    std::swap(FStmt, other.FStmt);
    return *this;
  }

  TStatement& Bind(int at, std::int64_t value) {
    CheckSqlite(sqlite3_bind_int64(FStmt, at, value));
    return *this;
  }
  TStatement& Bind(int at, const std::string& value) {
    CheckSqlite(sqlite3_bind_text(FStmt, at, value.data(), static_cast<int>(value.size()),
                                  SQLITE_TRANSIENT));
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) return true;
    Reset();
    CheckSqlite(rc);
    return false;
  }
  void Run() {
    while (Step()) {
    }
  }
  void Reset() {
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
  }
  std::int64_t Int(int col) const { return sqlite3_column_int64(FStmt, col); }
  std::string Text(int col) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, col));
    return text != nullptr
               ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(FStmt, col)))
               : std::string();
  }

 private:
  sqlite3_stmt* FStmt = nullptr;
};
