// SPDX-License-Identifier: MIT
#include "app/SettingsFile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/SettingsLocation.h"

TSettingsFile::TSettingsFile(std::string path, std::string seedPath)
    : FPath(std::move(path)), FSeedPath(std::move(seedPath)) {}

TSettings TSettingsFile::Load(const std::function<std::int64_t(const TSettings&)>& speedOf) {
  const std::string readPath = SettingsReadPath({FPath, FSeedPath});
  TIniRead read = TIniRead::Read;
  TSettings settings = ::LoadSettings(readPath, speedOf, &read);
  // Read from the seed: the settings file itself was not there. A seed that
  // could not be read is the administrator's, and stops nothing.
  const bool fromSeed = readPath != FPath;
  FAbsentAtStart = fromSeed || read == TIniRead::Absent;
  FRead = read;
  FUnreadable = !fromSeed && !MayWriteBack(read);
  return settings;
}

void TSettingsFile::Check() const {
  if (FUnreadable) throw SettingsUnreadableError(FPath, FRead);
}

bool TSettingsFile::Save(const TSettings& settings) {
  if (FUnreadable) {
    std::fprintf(stderr, "Zindrel: settings not saved: %s could not be read at start\n",
                 FPath.c_str());
    return false;
  }
  // Followed: a link to a file not made yet is written through, not taken
  // for a file that appeared.
  std::error_code error;
  if (FAbsentAtStart && !FWritten &&
      std::filesystem::status(FPath, error).type() != std::filesystem::file_type::not_found) {
    std::fprintf(stderr, "Zindrel: settings not saved: %s appeared after start; left as it is\n",
                 FPath.c_str());
    return false;
  }
  EnsureSettingsFolder(FPath);
  ::SaveSettings(FPath, settings);
  FWritten = true;
  return true;
}
