// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "apptraffic/Addresses.h"

// An INET_DIAG_REQ_BYTECODE program for a dump of `family` that passes the
// sockets whose local address is one of `addresses` (in an AF_INET6 dump,
// the IPv4 ones match IPv4-mapped sockets too), or, with wildcard, is
// unbound (0.0.0.0, ::). Empty when none of the addresses can match: that
// dump has nothing to ask for. Past a few
// thousand addresses, one that passes every socket.
std::vector<std::uint8_t> LocalAddressFilter(const std::vector<TAddress>& addresses, int family,
                                             bool wildcard = false);
