// SPDX-License-Identifier: MIT
#include "ifmeter/linux/LinkSpeed.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ifmeter {

int64_t SpeedFromSysfsText(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  if (text.empty() || text.size() > 32) return 0;
  constexpr int64_t kMaxMbits = INT64_MAX / 1000000;
  int64_t mbits = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;  // "-1" (unknown) lands here too
    mbits = mbits * 10 + (c - '0');
    if (mbits > kMaxMbits) return INT64_MAX;  // stop before the product could overflow
  }
  return mbits * 1000000;
}

int32_t SaturatedSpeed32(int64_t speedBps) {
  return speedBps > INT32_MAX ? INT32_MAX : static_cast<int32_t>(speedBps);
}

namespace {

// Reads a small sysfs attribute; an empty string when it cannot be read
// (a missing file, or EINVAL for the speed of a link that is down).
std::string ReadAttribute(const char* name, const char* attribute) {
  char path[96];
  std::snprintf(path, sizeof path, "/sys/class/net/%s/%s", name, attribute);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[64];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

bool HasEntry(const char* name, const char* entry) {
  char path[96];
  std::snprintf(path, sizeof path, "/sys/class/net/%s/%s", name, entry);
  return access(path, F_OK) == 0;
}

bool SameAddress(const std::string& text, const uint8_t (&address)[6]) {
  unsigned b[6];
  if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4],
                  &b[5]) != 6)
    return false;
  for (int i = 0; i < 6; ++i)
    if (b[i] != address[i]) return false;
  return true;
}

}  // namespace

int64_t ReadLinkSpeed(const TLinkInfo& link) {
  if (link.Name[0] == '\0' || std::strchr(link.Name, '/') != nullptr) return 0;
  const std::string index = ReadAttribute(link.Name, "ifindex");
  if (index.empty() || std::atoi(index.c_str()) != link.Index) return 0;
  const std::string address = ReadAttribute(link.Name, "address");
  const uint8_t zero[6] = {};
  // Interfaces without a 6-byte address (tunnels) are only checked by ifindex.
  if (std::memcmp(link.Address, zero, 6) != 0 && !SameAddress(address, link.Address)) return 0;
  // A Wi-Fi link's rate moves with the radio: no speed to scale by, even
  // where a driver reports one.
  if (HasEntry(link.Name, "phy80211") || HasEntry(link.Name, "wireless")) return 0;
  return SpeedFromSysfsText(ReadAttribute(link.Name, "speed"));
}

}  // namespace ifmeter
