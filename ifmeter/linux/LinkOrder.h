// SPDX-License-Identifier: MIT
// The order in which the library lists interfaces.
#ifndef IFMETER_LINUX_LINKORDER_H
#define IFMETER_LINUX_LINKORDER_H

#include <cstdint>
#include <vector>

#include "ifmeter/linux/Netlink.h"

namespace ifmeter {

// The interface of the IPv4 default route first, then that of the IPv6
// default route when it is another one, then the other interfaces by ifindex,
// loopback last. A route index of 0 means no such route.
std::vector<TLinkInfo> OrderLinks(std::vector<TLinkInfo> links, int32_t defaultV4,
                                  int32_t defaultV6);

}  // namespace ifmeter

#endif
