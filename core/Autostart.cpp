// SPDX-License-Identifier: MIT
#include "core/Autostart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "core/Error.h"
#include "core/IniFile.h"
#include "core/SettingsLocation.h"

namespace fs = std::filesystem;

namespace Autostart {

namespace {

// An argument as Exec wants it: quoted when it holds a reserved character,
// with ", `, $ and \ escaped inside the quotes, and % doubled.
std::string QuoteArgument(const std::string& argument) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  // An empty argument needs quotes as well, or it would vanish when the line is split again.
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
  if (quote) out += '"';
  for (char c : argument) {
    // Doubled with or without quotes, since a single % starts a field code in Exec: 100%.txt
    // becomes 100%%.txt and stays unquoted.
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

// The string escapes of a desktop entry value, applied over the quoting.
std::string EscapeValue(const std::string& value) {
  // Backslashes are doubled here even where QuoteArgument has just added them; the two layers are
  // separate, and a reader undoes this one first.
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string UnescapeValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        out += value[i];
    }
  }
  return out;
}

std::string ReadFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  // Taken before reading, so that a file that did not open can be told from an empty one: both
  // give empty text.
  ok = static_cast<bool>(in);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Key values of the [Desktop Entry] group (keys are case-sensitive there).
std::string EntryValue(const std::string& text, std::string_view key) {
  bool inEntry = false;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    // The last line may lack a newline; at then becomes size + 1 and ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other group header switches the search off again, so an Exec of a later group is not
      // taken for the entry's own.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = line.substr(0, eq);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name != key) continue;
    std::string_view value = line.substr(eq + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    // The first match wins, and the value is returned raw: its escapes are still in place for
    // UnescapeValue.
    return std::string(value);
  }
  return {};
}

// Where a program named in Exec lives, links resolved; "" when not found.
std::string ResolveProgram(const std::string& program) {
  std::error_code error;
  // With a slash the name is a path and $PATH plays no part; canonical reports an error for a file
  // that does not exist, which gives "".
  if (program.find('/') != std::string::npos) {
    const fs::path canonical = fs::canonical(program, error);
    return error ? std::string() : canonical.string();
  }
  const char* pathVariable = std::getenv("PATH");
  const std::string searchPath = pathVariable != nullptr ? pathVariable : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= searchPath.size()) {
    std::size_t end = searchPath.find(':', at);
    if (end == std::string::npos) end = searchPath.size();
    const std::string folder = searchPath.substr(at, end - at);
    at = end + 1;
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + program;
    // The first executable match decides, even if resolving it then fails; later folders are not
    // tried.
    if (::access(candidate.c_str(), X_OK) == 0) {
      const fs::path canonical = fs::canonical(candidate, error);
      return error ? std::string() : canonical.string();
    }
  }
  return {};
}

}  // namespace

// The path is hashed byte for byte as given, so two spellings of one path get two different
// entries. Enable, IsEnabled and Disable find the same file only if the caller spells config alike
// each time.
std::string EntryName(const std::string& config) {
  if (config.empty()) return kEntryName;
  // FNV-1a: stable across runs and builds, unlike std::hash.
  std::uint32_t hash = 2166136261u;
  for (const char c : config) {
    // Through unsigned char, because a signed char of a non-ASCII path would extend its sign into
    // the upper bits and change the hash between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
  return std::string(kOtherEntryPrefix) + text + ".desktop";
}

std::string EntryPath(const std::string& configHome, const std::string& config) {
  return configHome + "/autostart/" + EntryName(config);
}

std::string EntryText(const std::string& exePath, const std::string& config) {
  // Quoting comes first and EscapeValue goes over the finished line. For /opt/my app/$x the
  // quoting gives "/opt/my app/\$x" and the escaping "/opt/my app/\\$x"; ExecArguments undoes the
  // two in reverse order.
  std::string exec = QuoteArgument(exePath);
  std::string name = "Zindrel";
  if (!config.empty()) {
    exec += " --config " + QuoteArgument(config);
    name += " (" + fs::path(config).filename().string() + ")";
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         EscapeValue(name) +
         "\n"
         "Comment=Network traffic meter\n"
         "Comment[ja]=ネットワーク通信量メーター\n"
         "Keywords=network;traffic;meter;bandwidth;\n"
         "Keywords[ja]=ネットワーク;通信量;トラフィック;メーター;帯域;\n"
         "Exec=" +
         EscapeValue(exec) +
         "\n"
         // Ignored by the session once the program is gone (uninstalled).
         "TryExec=" +
         EscapeValue(exePath) +
         "\n"
         "Icon=org.example.Zindrel\n"
         "Terminal=false\n"
         "NoDisplay=true\n";
}

// Undoes the string escapes over the whole value, then walks it once, with quoted telling whether
// a space splits. inArgument records that an argument has begun even if it holds no characters
// yet, so "" yields an empty argument while a run of spaces yields nothing.
std::vector<std::string> ExecArguments(const std::string& text) {
  const std::string exec = UnescapeValue(EntryValue(text, "Exec"));
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    // Tested ahead of the quote state, since QuoteArgument doubles % inside quotes and outside
    // them. Any other % is kept as an ordinary character.
    if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
      current += '%';
      inArgument = true;
      ++i;
    } else if (quoted) {
      if (c == '\\' && i + 1 < exec.size()) {
        current += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      quoted = true;
      inArgument = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (inArgument) arguments.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  // The last argument has no space after it; one whose closing quote is missing is kept too.
  if (inArgument) arguments.push_back(current);
  return arguments;
}

// Compares what the entry would start, not its text, so an entry edited by hand still counts if it
// starts the same program with the same settings file.
bool IsEnabled(const std::string& path, const std::string& exePath, const std::string& config) {
  bool ok = false;
  const std::string text = ReadFile(path, ok);
  if (!ok || EntryValue(text, "Hidden") == "true") return false;
  const std::vector<std::string> arguments = ExecArguments(text);
  if (arguments.empty()) return false;
  std::error_code error;
  const fs::path self = fs::canonical(exePath, error);
  // Both sides have their links resolved. Checking error first matters: a failed lookup gives ""
  // on either side, and two empty strings would match.
  if (error || ResolveProgram(arguments[0]) != self.string()) return false;
  if (config.empty()) return arguments.size() == 1;
  // EntryText writes the three-argument form; --config=FILE as one argument means the same.
  // Further arguments make the entry count as not enabled.
  return (arguments.size() == 3 && arguments[1] == "--config" && arguments[2] == config) ||
         (arguments.size() == 2 && arguments[1] == "--config=" + config);
}

// The text is built anew and holds no Hidden key, so enabling also brings back an entry that was
// hidden.
void Enable(const std::string& path, const std::string& exePath, const std::string& config) {
  EnsureSettingsFolder(path);
  TIniFile::FromText(EntryText(exePath, config)).SaveAs(path);
}

void Disable(const std::string& path) {
  // An entry that is already gone counts as removed, so disabling twice is no error.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw EZDError(kRemoveMessage, {path});
}

}  // namespace Autostart
