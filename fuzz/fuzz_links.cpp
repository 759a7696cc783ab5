// SPDX-License-Identifier: MIT
// Whatever a link dump hands over, reading it stays inside the bytes
// received, every link read is whole, and the physical rule gives one verdict
// per link; read as notices of deleted links, every datagram gives whole
// links too. The input is the netlink target's: the first byte picks the
// sequence number the dump waits for, then datagrams, each a 2-byte
// little-endian length, a flag byte (bit 0: the socket cut it short) and
// that many bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "links/LinkDump.h"
#include "links/Links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint32_t sequence = data[0] % 4;
  ++data;
  --size;
  TLinkDump dump(sequence);
  std::vector<TLink> deleted;
  const auto whole = [](const TLink& link) {
    return link.Index > 0 && !link.Name.empty() && link.Name.size() <= 15 &&
           link.Link != link.Index;
  };
  while (size >= 3) {
    std::size_t length = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8;
    const bool truncated = (data[2] & 1) != 0;
    data += 3;
    size -= 3;
    if (length > size) length = size;
    if (!dump.Finished()) dump.Feed(reinterpret_cast<const char*>(data), length, truncated);
    deleted.clear();
    const bool read =
        ReadDeletedLinks(reinterpret_cast<const char*>(data), length, truncated, deleted);
    if (truncated && read) __builtin_trap();
    for (const TLink& link : deleted)
      if (!whole(link)) __builtin_trap();
    data += length;
    size -= length;
  }
  if (dump.Complete() && !dump.Finished()) __builtin_trap();
  for (const TLink& link : dump.Links())
    if (!whole(link)) __builtin_trap();
  // No sysfs here: the rule falls back to names, touching no real file.
  const TSysfsNet none("/nonexistent/zindrel-fuzz");
  if (ClassifyLinks(dump.Links(), none).size() != dump.Links().size()) __builtin_trap();
  return 0;
}
