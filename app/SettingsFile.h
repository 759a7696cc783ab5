// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Settings.h"

// The settings file of one run: read once at start (from the seed while the
// file is not there yet), written back at the end only where that keeps
// the user's values.
class TSettingsFile {
 public:
  TSettingsFile(std::string path, std::string seedPath);

  // Reads the settings; speedOf as for LoadSettings. A file that was there
  // but could not be read gives the defaults, and Check then throws.
  TSettings Load(const std::function<std::int64_t(const TSettings&)>& speedOf);
  // Throws the error of a file that was there at start but could not be read.
  void Check() const;

  // Writes the settings. Refused, told on stderr and false: a file that could
  // not be read at start, or one that appeared after a start without it (a
  // home mounted late, another program). A failed write throws and leaves
  // the old file as it was.
  bool Save(const TSettings& settings);

  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
  std::string FSeedPath;
  bool FUnreadable = false;
  TIniRead FRead = TIniRead::Read;
  bool FAbsentAtStart = false;
  bool FWritten = false;
};
