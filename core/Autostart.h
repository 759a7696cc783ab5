// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/Error.h"

// Starting the meter at login: a desktop entry in the user's autostart
// folder (freedesktop.org Desktop Application Autostart), which starts this
// program with the --config it runs with. Each settings file has an entry of
// its own, so that meters of different files start at login independently.
namespace Autostart {

// The entry of the usual settings file (no --config).
inline constexpr const char* kEntryName = "org.example.Zindrel.desktop";
// What the entry of another settings file's name starts with.
inline constexpr const char* kOtherEntryPrefix = "org.example.Zindrel-";
inline constexpr const char* kRemoveMessage =
    ZD_TRANSLATE_NOOP("EZDError", "ファイル %1 を削除できません");

// The entry's file name for the settings file config (an absolute path;
// empty: the usual file): kEntryName, or for another file
// "org.example.Zindrel-XXXXXXXX.desktop", XXXXXXXX a hash of its path.
std::string EntryName(const std::string& config);

// configHome/autostart/ and the entry's file name.
std::string EntryPath(const std::string& configHome, const std::string& config = {});

// The whole entry; config empty: no --config, else its file name in Name.
std::string EntryText(const std::string& exePath, const std::string& config);

// Exec's value split into arguments, string escapes and quoting undone
// (as freedesktop.org desktop entries quote them); the first is the program.
std::vector<std::string> ExecArguments(const std::string& text);

// The entry at path exists, is not hidden, and starts the program at
// exePath (directly, through a link, or by a name found on $PATH) with
// exactly --config config (none when config is empty).
bool IsEnabled(const std::string& path, const std::string& exePath, const std::string& config);

// Writes the entry (atomically, making the folder when missing) or removes
// it. Failures throw EZDError naming the file.
void Enable(const std::string& path, const std::string& exePath, const std::string& config);
void Disable(const std::string& path);

}  // namespace Autostart
