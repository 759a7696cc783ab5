// SPDX-License-Identifier: MIT
#include "app/AppPaths.h"

#include <filesystem>
#include <system_error>

#include "core/Autostart.h"
#include "core/Settings.h"
#include "core/SettingsLocation.h"

TAppPaths TAppPaths::ForRunningProgram(const std::string& configOption) {
  std::error_code error;
  std::string exe = std::filesystem::canonical("/proc/self/exe", error).string();
  if (error) exe = GetExeDir() + "/Zindrel";
  const TSettingsEnvironment env = CurrentSettingsEnvironment(exe, configOption);
  const TSettingsLocation location = ResolveSettingsLocation(env);
  TAppPaths paths{ExeDirOf(exe), location.Path};
  paths.SettingsSeedPath = location.SeedPath;
  paths.ExePath = exe;
  // A login start runs elsewhere: it gets the file, not the words typed;
  // --config naming the usual file is the usual meter, with its entry.
  TSettingsEnvironment usual = env;
  usual.ConfigOption.clear();
  if (!configOption.empty() && location.Path != ResolveSettingsLocation(usual).Path)
    paths.ConfigOption = location.Path;
  paths.AutostartPath =
      Autostart::EntryPath(UserConfigHome(env.XdgConfigHome, env.Home), paths.ConfigOption);
  return paths;
}
