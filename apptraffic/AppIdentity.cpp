// SPDX-License-Identifier: MIT
#include "apptraffic/AppIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace {

// Reads a small file whole; nothing when it cannot be opened. Files of
// /proc report no size, so it reads until the end, up to `limit` bytes.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    // What was read so far is dropped, so a caller gets the text up to a regular stop or nothing.
    if (n < 0) {
      close(fd);
      return std::nullopt;  // e.g. ESRCH: the process went away meanwhile
    }
    if (n == 0 || text.size() >= limit) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The '\r' goes too, so files with CRLF line ends parse alike.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  // substr stops at the end of s, so a text shorter than the prefix just compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes systemd's escapes of unit names (\x2d for '-').
std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // An escape needs all four characters; an incomplete or malformed one is copied as it stands.
    // For \x2d the value is 2 * 16 + 13 = 45, the '-'.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && HexDigit(s[i + 2]) >= 0 &&
        HexDigit(s[i + 3]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 2]) * 16 + HexDigit(s[i + 3]));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// An id names a file in the applications folders: nothing that could lead
// elsewhere.
bool UsableId(const std::string& id) {
  if (id.empty() || id == "." || id == "..") return false;
  for (const char c : id)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

// The path of the cgroup unit the process runs in.
std::string_view UnitPath(std::string_view cgroup) {
  std::string_view v2, v1;
  while (!cgroup.empty()) {
    const std::size_t end = cgroup.find('\n');
    std::string_view line = cgroup.substr(0, end);
    cgroup.remove_prefix(end == std::string_view::npos ? cgroup.size() : end + 1);
    if (StartsWith(line, "0::")) {
      v2 = line.substr(3);
    } else if (const std::size_t at = line.find(":name=systemd:"); at != std::string_view::npos) {
      // 14 is the length of ":name=systemd:", so the path is kept from its first '/'.
      v1 = line.substr(at + 14);
    }
  }
  // A v2 line of "/" beside a v1 systemd hierarchy: the hybrid layout,
  // where systemd keeps its units in v1.
  return (v2.empty() || v2 == "/") && !v1.empty() ? v1 : v2;
}

}  // namespace

// Cuts the unit's name down from both ends. For
// "0::/user.slice/app-gnome-org.example.Editor-4321.scope" the last path part is taken, "app-" and
// ".scope" go, then "-4321" from the last dash and "gnome-" up to the first, which leaves
// "org.example.Editor".
std::string AppIdFromCgroup(std::string_view cgroup) {
  std::string_view unit = UnitPath(cgroup);
  if (const std::size_t slash = unit.rfind('/'); slash != std::string_view::npos)
    unit.remove_prefix(slash + 1);
  if (!StartsWith(unit, "app-")) return {};
  std::string_view name = unit.substr(4);
  if (EndsWith(name, ".scope")) {
    name.remove_suffix(6);
    // The random part a launcher appends to tell two runs apart.
    const std::size_t dash = name.rfind('-');
    // A scope must have a random part: "app-foo.scope" gives no id, while "app-foo.service" gives
    // "foo".
    if (dash == std::string_view::npos) return {};
    name = name.substr(0, dash);
  } else if (EndsWith(name, ".service")) {
    name.remove_suffix(8);
    // Cut before the launcher is looked for, as an instance may hold dashes: "foo@a-b" has to give
    // "foo", not "b".
    if (const std::size_t at = name.find('@'); at != std::string_view::npos)
      name = name.substr(0, at);
  } else {
    return {};
  }
  if (const std::size_t dash = name.find('-'); dash != std::string_view::npos)
    name.remove_prefix(dash + 1);  // the launcher
  // Undone only after the cuts above, or an escaped dash in the id would be taken for a separator.
  // The check follows because an escape can also yield a '/' (\x2f), and the id becomes part of a
  // path in Entry.
  std::string id = Unescape(name);
  return UsableId(id) ? id : std::string();
}

std::optional<TDesktopEntry> ParseDesktopEntry(std::string_view text,
                                               const std::vector<std::string>& languages) {
  TDesktopEntry entry;
  std::string name;
  // With languages ja_JP and ja it starts at 3; a plain Name makes it 2, Name[ja] 1 and
  // Name[ja_JP] 0. It only ever goes down, so the order of the lines in the file does not matter.
  std::size_t rank = languages.size() + 1;  // of the Name taken: 0 best, size()+1 none
  bool inEntry = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Other groups, such as those of desktop actions, have Name and Icon keys of their own,
      // which must not replace the entry's.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string value(Trim(line.substr(equals + 1)));
    if (key == "Icon") {
      entry.Icon = value;
    } else if (key == "Name") {
      // True only while no name is taken: a plain Name never displaces a localised one, and of two
      // plain ones the first stays.
      if (rank > languages.size()) {
        name = value;
        rank = languages.size();
      }
    } else if (StartsWith(key, "Name[") && EndsWith(key, "]")) {
      // Drops the 5 characters of "Name[" and the closing bracket: "Name[ja]" has 8, so 2 are
      // left.
      const std::string_view language = key.substr(5, key.size() - 6);
      // Only languages better than the one already taken are tried.
      for (std::size_t i = 0; i < languages.size() && i < rank; ++i) {
        if (languages[i] == language) {
          name = value;
          rank = i;
        }
      }
    }
  }
  if (name.empty()) return std::nullopt;
  entry.Name = std::move(name);
  return entry;
}

// The order is the precedence: Entry stops at the first folder that has the file.
std::vector<std::string> DataDirsFromEnvironment() {
  std::vector<std::string> dirs;
  const char* home = std::getenv("HOME");
  const std::string homeDir = home != nullptr ? home : "";
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative path counts as unset and falls back to the home folder.
  if (dataHome != nullptr && *dataHome == '/')
    dirs.emplace_back(dataHome);
  else if (!homeDir.empty())
    dirs.push_back(homeDir + "/.local/share");
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string_view list = dataDirs != nullptr && *dataDirs != '\0' ? std::string_view(dataDirs)
                                                                   : "/usr/local/share:/usr/share";
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view dir = list.substr(0, colon);
    list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
    if (!dir.empty() && dir.front() == '/') dirs.emplace_back(dir);  // relative ones are invalid
  }
  // XDG_DATA_DIRS may already list these exports; the earlier place then decides, and the repeat
  // costs no more than a failed open.
  if (!homeDir.empty()) dirs.push_back(homeDir + "/.local/share/flatpak/exports/share");
  dirs.emplace_back("/var/lib/flatpak/exports/share");
  return dirs;
}

std::vector<std::string> LanguagesFromEnvironment() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = std::getenv(name);
    // A variable set to nothing is passed over like an unset one. If LANG is empty as well, the
    // empty locale is caught below.
    if (value != nullptr && *value != '\0') break;
  }
  if (value == nullptr) return {};
  std::string locale(value);
  // Cuts the encoding and any modifier: "sr_RS@latin" gives sr_RS, then sr.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  std::vector<std::string> languages{locale};
  if (const std::size_t underscore = locale.find('_'); underscore != std::string::npos)
    languages.push_back(locale.substr(0, underscore));
  return languages;
}

TAppNamer::TAppNamer(std::string procRoot, std::vector<std::string> dataDirs,
                     std::vector<std::string> languages)
    : FProcRoot(std::move(procRoot)),
      FDataDirs(std::move(dataDirs)),
      FLanguages(std::move(languages)) {}

// The pointer stays valid as long as the namer: map nodes do not move and nothing is erased.
const TDesktopEntry* TAppNamer::Entry(const std::string& id) {
  auto it = FEntries.find(id);
  if (it == FEntries.end()) {
    std::optional<TDesktopEntry> entry;
    for (const std::string& dir : FDataDirs) {
      if (auto text = ReadSmallFile(dir + "/applications/" + id + ".desktop", 256 * 1024)) {
        entry = ParseDesktopEntry(*text, FLanguages);
        break;  // the first one found hides the others, valid or not
      }
    }
    // A miss is remembered too, so an id without an entry is searched for once; a .desktop file
    // installed later is not noticed by this namer.
    it = FEntries.emplace(id, std::move(entry)).first;
  }
  return it->second ? &*it->second : nullptr;
}

std::optional<TAppIdentity> TAppNamer::Identify(int pid) {
  const std::string dir = FProcRoot + "/" + std::to_string(pid);
  const auto cgroup = ReadSmallFile(dir + "/cgroup", 64 * 1024);
  if (!cgroup) return std::nullopt;
  TAppIdentity identity;
  identity.Id = AppIdFromCgroup(*cgroup);
  if (!identity.Id.empty()) {
    const TDesktopEntry* entry = Entry(identity.Id);
    // An application without a usable entry still counts as one, shown by its id.
    identity.Name = entry != nullptr ? entry->Name : identity.Id;
    if (entry != nullptr) identity.Icon = entry->Icon;
    return identity;
  }
  auto comm = ReadSmallFile(dir + "/comm", 256);
  if (!comm) return std::nullopt;
  std::string name = std::string(Trim(comm->substr(0, comm->find('\n'))));
  // comm keeps 15 bytes of the name; the executable's file has all of it.
  char target[4096];
  // readlink adds no terminating zero, so the length comes from n. When it fails, the name from
  // comm stands.
  const ssize_t n = readlink((dir + "/exe").c_str(), target, sizeof target - 1);
  if (n > 0) {
    std::string exe(target, static_cast<std::size_t>(n));
    // The kernel appends these 10 characters once the running file was removed, as an update does;
    // without the cut the same program would get two names.
    if (EndsWith(exe, " (deleted)")) exe.resize(exe.size() - 10);
    // With no '/' rfind gives npos, and npos + 1 is 0: the whole text is kept.
    exe = exe.substr(exe.rfind('/') + 1);
    // Both tests are needed. "longprogramname" has 15 characters and may be cut short, so
    // "longprogramname-helper" replaces it. A script's comm differs from its interpreter's file
    // name, and the script's name stays.
    if (name.size() == 15 && StartsWith(exe, name)) name = exe;
    if (name.empty()) name = exe;
  }
  if (name.empty()) return std::nullopt;
  // The name doubles as the Id, so processes that end up with the same name count as one
  // application.
  identity.Id = identity.Name = name;
  return identity;
}
