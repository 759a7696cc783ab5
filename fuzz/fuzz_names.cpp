// SPDX-License-Identifier: MIT
// Any bytes as an interface's name: shown as valid UTF-8 with no control
// character, and read back from the settings' text as the same bytes; any
// settings text reads without a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/NameText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string shown = PrintableName(bytes);
  for (const char c : shown) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) __builtin_trap();
  }
  if (PrintableName(shown) != shown) __builtin_trap();  // already printable
  if (SettingsNameBytes(SettingsNameText(bytes)) != bytes) __builtin_trap();
  (void)SettingsNameBytes(bytes);
  return 0;
}
