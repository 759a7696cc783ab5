// SPDX-License-Identifier: MIT
#include "exacthelper/ExactRecord.h"

#include <cstdlib>
#include <cstring>

// Converts records to and from their 32-byte wire form and finds the socket path they travel over.
// A record is the magic, four zero bytes, then cookie, received and sent at offsets 8, 16 and 24;
// the parser refuses a record whose zero bytes are set.
void EncodeExactRecords(const std::vector<TExactRecord>& records, std::vector<std::uint8_t>& out) {
  for (const TExactRecord& r : records) {
    std::uint8_t bytes[kExactRecordSize] = {};
    std::memcpy(bytes, &kExactMagic, 4);
    std::memcpy(bytes + 8, &r.Cookie, 8);
    std::memcpy(bytes + 16, &r.Received, 8);
    std::memcpy(bytes + 24, &r.Sent, 8);
    out.insert(out.end(), bytes, bytes + kExactRecordSize);
  }
}

bool ParseExactRecords(const std::uint8_t* data, std::size_t size,
                       std::vector<TExactRecord>& records) {
  if (size == 0 || size % kExactRecordSize != 0 || size > kExactMaxMessage) return false;
  for (std::size_t at = 0; at < size; at += kExactRecordSize) {
    std::uint32_t magic = 0, reserved = 0;
    std::memcpy(&magic, data + at, 4);
    std::memcpy(&reserved, data + at + 4, 4);
    if (magic != kExactMagic || reserved != 0) return false;
  }
  // Copies only after every record has passed, so a bad last one leaves the caller's list
  // untouched.
  for (std::size_t at = 0; at < size; at += kExactRecordSize) {
    TExactRecord r;
    std::memcpy(&r.Cookie, data + at + 8, 8);
    std::memcpy(&r.Received, data + at + 16, 8);
    std::memcpy(&r.Sent, data + at + 24, 8);
    records.push_back(r);
  }
  return true;
}

std::string ExactSocketPath(const std::string& runtimeDir) {
  // The empty check comes first, as there is no first character to test otherwise.
  if (runtimeDir.empty() || runtimeDir[0] != '/') return {};
  return runtimeDir + "/zindrel-exact.sock";
}

std::string ExactSocketPath() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  return ExactSocketPath(dir != nullptr ? dir : "");
}
