// SPDX-License-Identifier: MIT
// Any text of /proc/locks must be read without a crash; a line the kernel
// writes for a held flock is found wherever it stands in the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/LockList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)FlockListed(text, 0);
  (void)FlockListed(text, 1234567);
  const std::string held =
      std::string(text) + "\n9: FLOCK  ADVISORY  WRITE 42 00:2f:987654321 0 EOF\n";
  if (!FlockListed(held, 987654321)) __builtin_trap();
  return 0;
}
