// SPDX-License-Identifier: MIT
// What the exact helper tells the meter: one record per TCP socket of the
// user's that the kernel destroyed, with its final payload counters. Both
// ends run on one machine, so the fields are in its byte order. No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TExactRecord {
  std::uint64_t Cookie = 0;
  std::uint64_t Received = 0;  // payload only, as the meter's own samples count it
  std::uint64_t Sent = 0;

  bool operator==(const TExactRecord&) const = default;
};

inline constexpr std::uint32_t kExactMagic = 0x3152585a;  // "ZXR1"
inline constexpr std::size_t kExactRecordSize = 32;
// One message of the helper's SOCK_SEQPACKET socket holds at most this many.
inline constexpr std::size_t kExactMaxRecords = 128;
inline constexpr std::size_t kExactMaxMessage = kExactRecordSize * kExactMaxRecords;

// Appends the records' wire form to out.
void EncodeExactRecords(const std::vector<TExactRecord>& records, std::vector<std::uint8_t>& out);
// Appends the records of one message; false (and nothing appended) when it
// is not whole: a size that is not a multiple of a record or beyond
// kExactMaxMessage, or a record without the magic.
bool ParseExactRecords(const std::uint8_t* data, std::size_t size,
                       std::vector<TExactRecord>& records);

// The helper's socket in the user's runtime folder ($XDG_RUNTIME_DIR);
// "" when it is not set or not absolute.
std::string ExactSocketPath();
std::string ExactSocketPath(const std::string& runtimeDir);
