// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Where the program finds its files: skin/ and images/ in ExeDir, and its
// settings file. Tests point both at a folder of their own.
struct TAppPaths {
  std::string ExeDir;
  std::string SettingsPath;
  // Read instead of SettingsPath while that file does not exist yet.
  std::string SettingsSeedPath = {};
  // What a login start runs: this program, with --config when given.
  std::string ExePath = {};
  std::string ConfigOption = {};
  // The login-start entry; empty: the menu item stays disabled.
  std::string AutostartPath = {};
  // The running executable's folder and the settings file that the command
  // line's --config (empty: none) and the user's folders decide.
  static TAppPaths ForRunningProgram(const std::string& configOption = {});
};
