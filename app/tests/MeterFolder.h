#pragma once

#include <filesystem>
#include <string>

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
