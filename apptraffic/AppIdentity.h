// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The application a process belongs to, as the list shows it.
struct TAppIdentity {
  std::string Id;
  std::string Name;
  std::string Icon;
};

// The desktop's application id of a process from the text of its
// /proc/PID/cgroup, or "" when it runs in no application's unit. Only the
// innermost unit counts (cgroup v2's "0::" line, else v1's name=systemd):
//   app[-<launcher>]-<id>-<random>.scope   (GNOME, KDE, Flatpak: launcher
//                                          gnome, kde, flatpak, ...)
//   app[-<launcher>]-<id>[@<instance>].service   (systemd-run, autostart)
// The launcher is the part before the first '-' of what remains, when a
// '-' remains; the id's own dashes are escaped (\x2d) by the convention,
// and the escapes are undone last. A process a terminal starts runs in a
// unit of its own (vte-spawn-….scope) inside the terminal's slice: it is
// not the terminal, and counts under its executable's name.
std::string AppIdFromCgroup(std::string_view cgroup);

// A desktop entry's name and icon, from the text of its .desktop file: the
// [Desktop Entry] group's Name (localised for the first of `languages` it
// has, e.g. "ja_JP", then "ja") and Icon. Nothing for a file without a Name.
struct TDesktopEntry {
  std::string Name;
  std::string Icon;
};
std::optional<TDesktopEntry> ParseDesktopEntry(std::string_view text,
                                               const std::vector<std::string>& languages);

// Where desktop entries are looked for, most important first: what
// XDG_DATA_HOME (else ~/.local/share) and XDG_DATA_DIRS (else /usr/local/share
// and /usr/share) name, and Flatpak's exports (the user's, the system's).
std::vector<std::string> DataDirsFromEnvironment();
// The languages of LC_ALL, LC_MESSAGES or LANG: "ja_JP.UTF-8" gives ja_JP, ja.
std::vector<std::string> LanguagesFromEnvironment();

// Names processes, reading under a proc root ("/proc", or a test's folder)
// and remembering each application's desktop entry.
class TAppNamer {
 public:
  TAppNamer(std::string procRoot, std::vector<std::string> dataDirs,
            std::vector<std::string> languages);

  // The application of process pid; nothing when it is gone (or unreadable).
  std::optional<TAppIdentity> Identify(int pid);

 private:
  const TDesktopEntry* Entry(const std::string& id);

  std::string FProcRoot;
  std::vector<std::string> FDataDirs;
  std::vector<std::string> FLanguages;
  std::map<std::string, std::optional<TDesktopEntry>> FEntries;
};
