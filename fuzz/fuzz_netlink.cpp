// SPDX-License-Identifier: MIT
// Whatever a netlink socket hands over, walking it stays inside the bytes
// received and the dump's verdict stays consistent. The input is a series of
// datagrams, each a 2-byte little-endian length, a flag byte (bit 0: the
// socket cut it short) and that many bytes; the first byte picks the
// sequence number the dump waits for.
#include <linux/if_link.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ifmeter/linux/NetlinkReply.h"
#include "netwatch/NetworkWatch.h"

using namespace ifmeter;

namespace {

// Reads every attribute the library reads, as the library reads them.
void ReadMessage(const TMessage& message) {
  const bool route = message.Header.nlmsg_type == RTM_NEWROUTE;
  const size_t fixed = route ? sizeof(rtmsg) : sizeof(ifinfomsg);
  if (message.PayloadSize < fixed) return;
  ForEachAttributeAfter(message.Payload, message.PayloadSize, fixed,
                        [](unsigned type, TAttribute attribute) {
                          uint32_t u32 = 0;
                          uint64_t u64 = 0;
                          ReadValue(attribute, u32);
                          ReadField(attribute, offsetof(rtnl_link_stats64, tx_bytes), u64);
                          if (type == RTA_MULTIPATH && attribute.Size >= sizeof(rtnexthop)) {
                            rtnexthop hop;
                            std::memcpy(&hop, attribute.Data, sizeof hop);
                          }
                        });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint32_t sequence = data[0] % 4;
  ++data;
  --size;
  TDumpReader reader(sequence);
  while (size >= 3 && !reader.Finished()) {
    size_t length = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
    const bool truncated = (data[2] & 1) != 0;
    data += 3;
    size -= 3;
    if (length > size) length = size;
    const char* datagram = reinterpret_cast<const char*>(data);
    reader.Feed(datagram, length, truncated, [&](const TMessage& message) {
      if (message.Header.nlmsg_seq != sequence) __builtin_trap();
      if (message.Payload < datagram || message.Payload + message.PayloadSize > datagram + length)
        __builtin_trap();
      ReadMessage(message);
    });
    TMessage reply{};
    if (FindReply(datagram, length, sequence, reply)) ReadMessage(reply);
    // The watch reads the same kind of bytes from its multicast groups.
    (void)NetworkChangeIn(datagram, length);
    data += length;
    size -= length;
  }
  if (reader.Complete() && (!reader.Finished() || reader.Error() != 0)) __builtin_trap();
  return 0;
}
