// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What the history's files are, checked before SQLite opens any of them:
// SQLite opens by path and blocks on a FIFO, follows any link, and makes
// the target of a dangling one. No Qt.

enum class THistoryAccess { Writer, Reader };

// Throws EZDError, in the user's words, for a history that must not be
// opened: another user's folder, link or file (root's are trusted); for the
// writer, a link whose target does not exist; a FIFO, device, folder or
// socket at the path or at its -wal, -shm or -journal; for a reader, a file
// that is empty or no SQLite database. Returns quietly where the file is
// missing (the writer makes it; a reader says so itself).
void CheckHistoryFile(const std::string& path, THistoryAccess access);

// Whether a reader may open the file immutable (no -wal or -shm made, no
// lock taken): no writer holds the lock and no write-ahead log waits to be
// read.
bool HistoryAtRest(const std::string& path);

// The file name as an SQLite URI ("file://" and the path, percent-encoded
// where it must be), with query (no '?') added.
std::string HistoryUri(const std::string& path, const std::string& query);
