// SPDX-License-Identifier: MIT
// Link speed as the kernel reports it in /sys/class/net/IF/speed.
#ifndef IFMETER_LINUX_LINKSPEED_H
#define IFMETER_LINUX_LINKSPEED_H

#include <cstdint>
#include <string_view>

#include "ifmeter/linux/Netlink.h"

namespace ifmeter {

// The sysfs text (Mbit/s, e.g. "1000\n") as bits per second: 0 when unknown
// (-1, empty, not a number), INT64_MAX for anything faster than that.
int64_t SpeedFromSysfsText(std::string_view text);
// A speed as the 32-bit readers give it: saturated at INT32_MAX.
int32_t SaturatedSpeed32(int64_t speedBps);

// Reads the speed of `link` from sysfs. sysfs shows the namespace it was
// mounted in, which need not be ours: an entry whose ifindex or address
// differ from the link's is another interface, and gives 0. Wi-Fi links
// give 0 too.
int64_t ReadLinkSpeed(const TLinkInfo& link);

}  // namespace ifmeter

#endif
