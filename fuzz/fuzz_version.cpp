// SPDX-License-Identifier: MIT
// The version block reader over arbitrary files: ELF and PE containers, and
// the block itself, both whole and as a bare block behind an ELF header.
#include <cstdint>
#include <span>
#include <string>

#include "core/Error.h"
#include "core/Version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (std::uint8_t index = 0; index < VersionKeyCount; ++index) {
    std::string value;
    try {
      GetVersionStringFromImage(bytes, index, value);
    } catch (const EZDError&) {
      // A block without a translation table: expected for damaged input.
    }
  }
  // The input read as a bare block, so the fuzzer reaches the tree quickly.
  for (const char* path : {"\\", "\\VarFileInfo\\Translation",
                           "\\StringFileInfo\\041103A4\\FileVersion", "\\StringFileInfo"}) {
    if (const auto value = VerQueryValue(bytes, path)) {
      volatile std::uint8_t sink = 0;
      for (std::uint8_t b : value->Data) sink = sink ^ b;
    }
  }
  return 0;
}
