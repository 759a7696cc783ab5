// SPDX-License-Identifier: MIT
// Whatever a sock_diag or address dump hands over, reading its sockets and
// addresses stays inside the bytes received and deciding where a socket's
// traffic goes never fails. The input is the netlink target's: the first
// byte picks the sequence number the dump waits for, then datagrams, each a
// 2-byte little-endian length, a flag byte (bit 0: the socket cut it short)
// and that many bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "apptraffic/Addresses.h"
#include "apptraffic/SockDiag.h"
#include "ifmeter/linux/NetlinkReply.h"

using namespace ifmeter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint32_t sequence = data[0] % 4;
  ++data;
  --size;
  TDumpReader reader(sequence);
  std::vector<TTcpSocket> sockets;
  std::vector<TAddress> addresses;
  while (size >= 3 && !reader.Finished()) {
    std::size_t length = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8;
    const bool truncated = (data[2] & 1) != 0;
    data += 3;
    size -= 3;
    if (length > size) length = size;
    const char* datagram = reinterpret_cast<const char*>(data);
    reader.Feed(datagram, length, truncated, [&](const TMessage& message) {
      if (message.Payload < datagram || message.Payload + message.PayloadSize > datagram + length)
        __builtin_trap();
      TTcpSocket socket;
      if (ParseTcpMessage(message, socket)) {
        if (!socket.HasBytes && (socket.Received != 0 || socket.Sent != 0)) __builtin_trap();
        sockets.push_back(socket);
      }
      TAddress address;
      if (ParseAddressMessage(message, address)) addresses.push_back(address);
    });
    data += length;
    size -= length;
  }
  TInterfaceMap map;
  std::vector<TLinkName> links;
  for (const TAddress& a : addresses) links.push_back({a.Index, "eth", a.Index % 2 == 0});
  map.Set(addresses, links, {"eth"});
  for (const TTcpSocket& s : sockets) (void)map.Watched(s);
  return 0;
}
