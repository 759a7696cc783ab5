// SPDX-License-Identifier: MIT
// Whatever arrives on the exact helper's socket, the meter reads whole
// records or nothing, and never beyond the message.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "exacthelper/ExactRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<TExactRecord> records;
  const bool whole = ParseExactRecords(data, size, records);
  if (whole != (records.size() * kExactRecordSize == size && size != 0)) __builtin_trap();
  if (!whole && !records.empty()) __builtin_trap();
  return 0;
}
