// SPDX-License-Identifier: MIT
#include "exacthelper/DestroyEvents.h"

#include <linux/sock_diag.h>

#include "apptraffic/SockDiag.h"
#include "ifmeter/linux/NetlinkReply.h"

// Turns a datagram of socket-destroy messages into records and gives the group mask that brings
// such datagrams in.
void ParseDestroyDatagram(const char* data, std::size_t size, std::vector<TExactRecord>& records) {
  constexpr std::uint8_t kClose = 7;
  ifmeter::ForEachMessage(data, size, [&](const ifmeter::TMessage& message) {
    TTcpSocket socket;
    // True goes on to the next message, so one unusable message does not end the walk.
    if (!ParseTcpMessage(message, socket) || !socket.HasBytes) return true;
    TExactRecord record;
    record.Cookie = socket.Cookie;
    record.Received = socket.Received;
    // The states after the peer's FIN are already corrected by the parser.
    if (socket.State == kClose && record.Received > 0) --record.Received;
    record.Sent = socket.Sent;
    records.push_back(record);
    return true;
  });
}

// Groups count from 1 but mask bits from 0, hence the - 1.
unsigned DestroyGroups() {
  return (1u << (SKNLGRP_INET_TCP_DESTROY - 1)) | (1u << (SKNLGRP_INET6_TCP_DESTROY - 1));
}
