// SPDX-License-Identifier: MIT
// Whatever the destroy groups deliver, the helper reads only what the
// datagram holds: each input is one datagram.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "exacthelper/DestroyEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<TExactRecord> records;
  ParseDestroyDatagram(reinterpret_cast<const char*>(data), size, records);
  // Each record takes a message of at least a header and inet_diag_msg.
  if (records.size() * (16 + 72) > size) __builtin_trap();
  return 0;
}
