// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/Autostart.h"
#include "core/SettingsLocation.h"
#include "history/TrafficHistory.h"

// The names of the files the meter writes, or the fixed part of a name that
// varies, as the man page's FILES section must tell them (a test holds the
// page to this list). Whoever makes the meter write a new file adds it here.
inline std::vector<std::string> WrittenFileNames() {
  const std::string history = THistoryStore::kFileName;
  return {
      kSettingsFileName,
      // FileReplace's temporary file beside the settings.
      std::string(".") + kSettingsFileName + ".XXXXXX",
      history,
      // SQLite's write-ahead log and shared memory, and a damaged database moved aside.
      history + "-wal",
      history + "-shm",
      history + ".damaged-",
      Autostart::kEntryName,
      Autostart::kOtherEntryPrefix,
      // The single-instance lock and socket, and their folder without XDG_RUNTIME_DIR.
      "zindrel-HASH.lock",
      "zindrel-HASH.socket",
      "zindrel-runtime-",
  };
}
