// SPDX-License-Identifier: MIT
#include "exacthelper/Privileges.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Reads and shrinks this process's capability sets through the raw capget and capset calls.
// Capability n is bit n of a 64-bit mask, which is split into two 32-bit words only at the system
// call. CheckPrivileges just reads; KeepOnlyNetAdmin and then DropAllCapabilities write, in that
// order, because a capability gone from the permitted set cannot be put back by capset.
struct TCaps {
  std::uint64_t Effective = 0, Permitted = 0, Inheritable = 0;
};

bool GetCaps(TCaps& caps) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  // The high word carries capabilities 32 and up: high 1 with low 0 gives bit 32.
  const auto join = [](std::uint32_t low, std::uint32_t high) {
    return static_cast<std::uint64_t>(high) << 32 | low;
  };
  caps.Effective = join(data[0].effective, data[1].effective);
  caps.Permitted = join(data[0].permitted, data[1].permitted);
  caps.Inheritable = join(data[0].inheritable, data[1].inheritable);
  return true;
}

bool SetCaps(std::uint64_t effective, std::uint64_t permitted) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  // Inheritable stays zero in both words, so every call empties that set too.
  __user_cap_data_struct data[2] = {};
  data[0].effective = static_cast<std::uint32_t>(effective);
  data[1].effective = static_cast<std::uint32_t>(effective >> 32);
  data[0].permitted = static_cast<std::uint32_t>(permitted);
  data[1].permitted = static_cast<std::uint32_t>(permitted >> 32);
  return syscall(SYS_capset, &header, data) == 0;
}

constexpr std::uint64_t kNetAdmin = std::uint64_t{1} << CAP_NET_ADMIN;

}  // namespace

std::string CheckPrivileges(const std::string& program) {
  if (getuid() == 0 || geteuid() == 0)
    return "runs as the user whose traffic is measured, never as root";
  if (getuid() != geteuid() || getgid() != getegid())
    return "must not be set-user-ID or set-group-ID: remove those bits (chmod ug-s " + program +
           ")";
  TCaps caps;
  if (!GetCaps(caps)) return "cannot read its capabilities";
  // Tests permitted, not effective: KeepOnlyNetAdmin can raise a permitted capability into the
  // effective set itself.
  if ((caps.Permitted & kNetAdmin) == 0)
    return "needs CAP_NET_ADMIN, and only it, to hear of closed connections: "
           "sudo setcap cap_net_admin+ep " +
           program;
  if ((caps.Permitted & ~kNetAdmin) != 0)
    return "holds more capabilities than CAP_NET_ADMIN: give it that one alone "
           "(sudo setcap cap_net_admin+ep " +
           program + ")";
  return {};
}

bool KeepOnlyNetAdmin() {
  // Cannot be undone, and from here an exec grants no file capabilities.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0) return false;
  return SetCaps(kNetAdmin, kNetAdmin);
}

bool DropAllCapabilities() {
  if (!SetCaps(0, 0)) return false;
  TCaps caps;
  // Reads the sets back, so true means the kernel reports all three empty.
  return GetCaps(caps) && caps.Effective == 0 && caps.Permitted == 0 && caps.Inheritable == 0;
}
