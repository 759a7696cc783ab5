// SPDX-License-Identifier: MIT
#include "app/LoginStart.h"

#include "core/Autostart.h"

TLoginStart::TLoginStart(const TAppPaths& paths)
    : FEntryPath(paths.AutostartPath), FExePath(paths.ExePath), FConfigOption(paths.ConfigOption) {}

bool TLoginStart::Possible() const {
  return !FEntryPath.empty();
}

bool TLoginStart::Enabled() const {
  // Possible() goes first, so Autostart is not asked about an empty path.
  return Possible() && Autostart::IsEnabled(FEntryPath, FExePath, FConfigOption);
}

void TLoginStart::Toggle() {
  if (!Possible()) return;
  // No on/off state is kept here: IsEnabled's answer at this moment decides the direction.
  if (Enabled())
    Autostart::Disable(FEntryPath);
  else
    Autostart::Enable(FEntryPath, FExePath, FConfigOption);
}
