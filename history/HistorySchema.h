// SPDX-License-Identifier: MIT
#pragma once

#include <sqlite3.h>

// The history database's tables and views, numbered by SQLite's
// user_version (THistoryStore::kSchemaVersion is this program's). Both
// calls throw ESqlite (history/SqliteStatement.h).

// The open database's schema version: 0 for a new, empty file.
int StoredSchemaVersion(sqlite3* db);
// Brings a database of version from, older than this program's, up to
// date in one transaction: every step or, on a failure, none.
void MigrateSchema(sqlite3* db, int from);
