// SPDX-License-Identifier: MIT
// The kernel's Wi-Fi interface (nl80211, over generic netlink): what rate a
// Wi-Fi link negotiated.
#ifndef IFMETER_LINUX_NL80211_H
#define IFMETER_LINUX_NL80211_H

#include <cstdint>

namespace ifmeter {

// The id of the generic netlink family `name` in the calling thread's
// namespace; 0 when the kernel has no such family (no Wi-Fi stack loaded)
// or cannot be asked.
uint16_t GenericFamilyId(const char* name);

// The transmit bitrate, bits per second, that interface `ifindex`
// negotiated with its access point (the fastest of its stations), as the
// kernel reports it now; 0 when it is no Wi-Fi link, is not associated, or
// the kernel has no nl80211. Each call asks the kernel afresh.
int64_t ReadWifiBitrate(int32_t ifindex);

}  // namespace ifmeter

#endif
