// SPDX-License-Identifier: MIT
#include "core/SettingsLocation.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/Error.h"
#include "core/FileReplace.h"
#include "core/IniFile.h"
#include "core/Settings.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUserFolder = "zindrel";
constexpr const char* kUserFile = kSettingsFileName;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty() && home.front() == '/') return home;
  // Started without a usable $HOME (from a service, say): the password entry.
  if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return "/";
}

}  // namespace

TSettingsEnvironment CurrentSettingsEnvironment(const std::string& exePath,
                                                const std::string& configOption) {
  TSettingsEnvironment env;
  env.ExePath = exePath;
  env.ConfigOption = configOption;
  std::error_code error;
  env.WorkingDir = fs::current_path(error).string();
  env.XdgConfigHome = Environment("XDG_CONFIG_HOME");
  env.Home = HomeFolder();
  env.Exists = [](const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
  };
  // access() tells what this user may do, a read-only mount and an
  // immutable file included (also for root). A link is written where it
  // points: a target not made yet asks its folder.
  env.Writable = [](const std::string& path) {
    const std::string file = FollowLinks(path);
    if (file.empty()) return false;
    std::error_code ec;
    const int mode = fs::is_directory(file, ec) ? W_OK | X_OK : W_OK;
    if (::access(file.c_str(), mode) == 0) return true;
    if (errno != ENOENT || file == path) return false;
    const fs::path folder = fs::path(file).parent_path();
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
  };
  return env;
}

std::string UserConfigHome(const std::string& xdgConfigHome, const std::string& home) {
  // Relative values are invalid and to be ignored (XDG Base Directory).
  if (!xdgConfigHome.empty() && xdgConfigHome.front() == '/') return xdgConfigHome;
  return (home.empty() || home == "/" ? std::string() : home) + "/.config";
}

TSettingsLocation ResolveSettingsLocation(const TSettingsEnvironment& env) {
  if (!env.ConfigOption.empty()) {
    const fs::path given(env.ConfigOption);
    const fs::path path = given.is_absolute() ? given : fs::path(env.WorkingDir) / given;
    return {path.lexically_normal().string(), {}};
  }
  const std::string beside = SettingsPathFor(env.ExePath);
  const std::string exeDir = ExeDirOf(env.ExePath);
  const bool besideUsable =
      env.Writable(exeDir.empty() ? "." : exeDir) && (!env.Exists(beside) || env.Writable(beside));
  if (besideUsable) return {beside, {}};

  const std::string user =
      UserConfigHome(env.XdgConfigHome, env.Home) + "/" + kUserFolder + "/" + kUserFile;
  return {user, env.Exists(beside) ? beside : std::string()};
}

std::string SettingsReadPath(const TSettingsLocation& location) {
  if (location.SeedPath.empty()) return location.Path;
  // A link to a file not made yet is no settings file yet either.
  std::error_code error;
  const bool exists = fs::status(location.Path, error).type() != fs::file_type::not_found;
  return exists ? location.Path : location.SeedPath;
}

void EnsureSettingsFolder(const std::string& settingsPath) {
  // The folder of the file written: where a link points.
  const std::string file = FollowLinks(settingsPath);
  const fs::path folder = fs::path(file.empty() ? settingsPath : file).parent_path();
  if (folder.empty()) return;
  std::error_code error;
  if (fs::is_directory(folder, error)) return;
  // Folders made here are the user's own (0700, as XDG Base Directory asks).
  fs::path made;
  for (const fs::path& part : folder) {
    made /= part;
    if (fs::is_directory(made, error)) continue;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) break;
  }
  if (!fs::is_directory(folder, error)) throw EZDError(kFileWriteMessage, {settingsPath});
}
