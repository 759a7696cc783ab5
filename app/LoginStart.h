// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "app/AppPaths.h"

// The menu's login start: this meter's autostart entry, for its settings
// file, switched on and off.
class TLoginStart {
 public:
  explicit TLoginStart(const TAppPaths& paths);

  // Whether there is an entry to write; without one nothing changes.
  bool Possible() const;
  // Whether the entry starts this program with this settings file.
  bool Enabled() const;
  // Writes the entry where it is not enabled, else removes it.
  void Toggle();

 private:
  std::string FEntryPath;  // empty: none
  std::string FExePath;
  std::string FConfigOption;
};
