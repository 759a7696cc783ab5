// SPDX-License-Identifier: MIT
// Any text must parse, read and write back without a crash, and a written
// value must read back as written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TIniFile ini = TIniFile::FromText(text);
  for (const char* section : {"Main", "main", "Window", ""}) {
    for (const char* key : {"Top", "Interval", "SkinDirectory", ""}) {
      (void)ini.ReadString(section, key, "d");
      (void)ini.ReadInteger(section, key, 7);
      (void)ini.ReadBool(section, key, true);
    }
  }
  (void)ini.Text();
  ini.WriteInteger("Main", "Interval", -1234);
  ini.WriteString("Main", "SkinDirectory", "skin");
  ini.WriteBool("New", "Flag", true);
  if (ini.ReadInteger("Main", "Interval", 0) != -1234) __builtin_trap();
  if (ini.ReadString("Main", "SkinDirectory", "") != "skin") __builtin_trap();
  if (!ini.ReadBool("New", "Flag", false)) __builtin_trap();
  // What was written reads the same after a round trip through text.
  const TIniFile again = TIniFile::FromText(ini.Text());
  if (again.ReadInteger("Main", "Interval", 0) != -1234) __builtin_trap();
  if (again.ReadString("Main", "SkinDirectory", "") != "skin") __builtin_trap();
  return 0;
}
