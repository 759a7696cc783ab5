// SPDX-License-Identifier: MIT
#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "ifmeter/ifmeter.h"
#include "ifmeter/ifmeter_fake.h"

// Lays out an executable's folder as the build does beside the program: the
// default skin and the four activity icons.
inline void LayOutMeterFolder(const std::string& exeDir) {
  namespace fs = std::filesystem;
  fs::create_directories(exeDir + "/skin");
  fs::copy(ZINDREL_SOURCE_DIR "/skin/default", exeDir + "/skin/default",
           fs::copy_options::recursive);
  fs::create_directories(exeDir + "/images");
  for (const char* name : {"inout.ico", "in.ico", "out.ico", "idle.ico"})
    fs::copy(std::string(ZINDREL_SOURCE_DIR "/images/") + name, exeDir + "/images/" + name);
}

// What a window test starts from: a program folder of its own in a
// temporary directory, laid out as above, with the settings file beside the
// program, and the scripted statistics library listing the given
// interfaces (name, speed in bit/s), initialised.
class TMeterFolder {
 protected:
  // False (the folder could not be made) fails the test's set-up.
  bool MakeMeterFolder(std::initializer_list<std::pair<const char*, std::int32_t>> interfaces = {
                           {"eth0", 100000000}}) {
    if (!FDir.isValid()) return false;
    ExeDir = FDir.path().toStdString();
    SettingsPath = ExeDir + "/Zindrel.ini";
    LayOutMeterFolder(ExeDir);
    IfmeterFake_Reset();
    for (const auto& [name, speed] : interfaces)
      IfmeterFake_AddInterface(name, nullptr, speed, 1500);
    Ifmeter_Initialize();
    return true;
  }

  std::string ExeDir;
  std::string SettingsPath;

 private:
  QTemporaryDir FDir;
};
