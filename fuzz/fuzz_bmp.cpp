// SPDX-License-Identifier: MIT
// Any bytes must decode or fail with the user's error, never crash or read
// outside the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/BmpReader.h"
#include "core/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const TBitmap bitmap = DecodeBmp(std::span(data, size));
    // Touch every pixel so a short buffer shows up under the sanitizers.
    std::uint32_t sum = 0;
    const std::size_t count =
        static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height());
    for (std::size_t i = 0; i < count; ++i) sum ^= bitmap.Pixels()[i];
    if ((sum >> 24) != 0 && (sum >> 24) != 0xFF) __builtin_trap();
  } catch (const EZDError&) {
  }
  return 0;
}
