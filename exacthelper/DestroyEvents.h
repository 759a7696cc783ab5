// SPDX-License-Identifier: MIT
// The kernel's word that a TCP socket was destroyed (sock_diag's destroy
// multicast groups, which need CAP_NET_ADMIN): an inet_diag message with
// the socket's cookie and tcp_info. No Qt.
#pragma once

#include <cstddef>
#include <vector>

#include "exacthelper/ExactRecord.h"

// Appends a record for each destroyed socket of one datagram from the
// destroy groups whose counters the kernel gave. Messages of other types,
// too short, or without tcp_info are passed over; a datagram cut short
// gives the records before the cut. The kernel counts a graceful close's
// FIN from the peer in bytes_received: it is left out, as the meter's own
// samples leave it out.
void ParseDestroyDatagram(const char* data, std::size_t size, std::vector<TExactRecord>& records);

// The netlink groups to bind to (the nl_groups mask of both destroy groups).
unsigned DestroyGroups();
