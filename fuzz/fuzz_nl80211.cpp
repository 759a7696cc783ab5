// SPDX-License-Identifier: MIT
// Whatever generic netlink hands over for a Wi-Fi question, reading it stays
// inside the bytes received, and a bitrate comes only from a finished,
// whole answer. The input is the netlink target's: the first byte picks the
// sequence number waited for, then datagrams, each a 2-byte little-endian
// length, a flag byte (bit 0: the socket cut it short) and that many bytes.
// The station dump is of interface 3 in family 0x1c.
#include <cstddef>
#include <cstdint>

#include "ifmeter/linux/Nl80211Reply.h"

using namespace ifmeter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint32_t sequence = data[0] % 4;
  ++data;
  --size;
  TStationDump dump(sequence, 0x1c, 3);
  while (size >= 3 && !dump.Finished()) {
    size_t length = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
    const bool truncated = (data[2] & 1) != 0;
    data += 3;
    size -= 3;
    if (length > size) length = size;
    const char* datagram = reinterpret_cast<const char*>(data);
    dump.Feed(datagram, length, truncated);
    (void)FamilyIdFromReply(datagram, length, sequence);
    data += length;
    size -= length;
  }
  if (!dump.Finished() && dump.Bitrate() != 0) __builtin_trap();
  if (dump.Bitrate() < 0) __builtin_trap();
  return 0;
}
