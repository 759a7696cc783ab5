// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

// Where the settings file lives, in this order:
// 1. --config FILE, made absolute against the working folder;
// 2. beside the executable (StripExtension + ".ini") when that folder can be
//    written to and the file there, if any, too (a link: where it points,
//    or its folder while the target is not made yet): the portable layout;
// 3. $XDG_CONFIG_HOME/zindrel/Zindrel.ini ($HOME/.config when the variable
//    is unset, empty or relative). While that file does not exist yet, the
//    file beside the executable, if any, gives the starting values: a
//    default an administrator ships read-only with the program.
// The settings file's name in the user's folder.
inline constexpr const char* kSettingsFileName = "Zindrel.ini";

struct TSettingsLocation {
  std::string Path;      // read at start, written at exit
  std::string SeedPath;  // read instead while Path does not exist (empty: none)
};

// What the choice depends on; CurrentSettingsEnvironment fills it from the
// running process.
struct TSettingsEnvironment {
  std::string ExePath;        // the running executable, links resolved
  std::string ConfigOption;   // the value of --config (empty: not given)
  std::string WorkingDir;     // the folder a relative --config starts from
  std::string XdgConfigHome;  // $XDG_CONFIG_HOME as set ("" when unset)
  std::string Home;           // the user's home folder
  std::function<bool(const std::string&)> Exists;
  std::function<bool(const std::string&)> Writable;  // a folder or a file
};

TSettingsEnvironment CurrentSettingsEnvironment(const std::string& exePath,
                                                const std::string& configOption);

TSettingsLocation ResolveSettingsLocation(const TSettingsEnvironment& env);

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else home + "/.config".
std::string UserConfigHome(const std::string& xdgConfigHome, const std::string& home);

// The file to read the settings from: the settings file, or the seed while
// the settings file (or the file it links to) does not exist.
std::string SettingsReadPath(const TSettingsLocation& location);

// Creates the settings file's folder (where it links to, for a link) and
// the folders above it when missing.
// Throws EZDError "ファイル <path> に書き込めません" naming the settings file
// when that cannot be done.
void EnsureSettingsFolder(const std::string& settingsPath);
