// SPDX-License-Identifier: MIT
// The pure rules of the Linux source: speed text and list order.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "ifmeter/linux/LinkOrder.h"
#include "ifmeter/linux/LinkSpeed.h"

namespace {

using namespace ifmeter;

TEST(LinkSpeedTest, SysfsTextBecomesBitsPerSecondWholeOrSaturatedFor32Bits) {
  struct {
    const char* Text;
    int64_t Expected;
    int32_t Expected32;
  } cases[] = {
      {"1000\n", 1000000000, 1000000000},
      {"10\n", 10000000, 10000000},
      {"2147\n", 2147000000, 2147000000},  // the fastest that still fits 32 bits
      {"2148\n", 2148000000, INT32_MAX},   // saturates, never wraps
      {"10000\n", 10000000000, INT32_MAX},
      {"100000\n", 100000000000, INT32_MAX},
      {"4294967295\n", 4294967295000000, INT32_MAX},  // SPEED_UNKNOWN as some drivers print it
      {"9223372036854\n", 9223372036854000000, INT32_MAX},  // the last that fits 64 bits
      {"9223372036855\n", INT64_MAX, INT32_MAX},
      {"99999999999999999999", INT64_MAX, INT32_MAX},
      {"-1\n", 0, 0},  // unknown
      {"", 0, 0},      // unreadable (EINVAL when the link is down)
      {"\n", 0, 0},
      {"fast\n", 0, 0},
      {"0\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(SpeedFromSysfsText(c.Text), c.Expected);
    EXPECT_EQ(SaturatedSpeed32(SpeedFromSysfsText(c.Text)), c.Expected32);
  }
}

TLinkInfo Link(int32_t index, const char* name, bool loopback = false) {
  TLinkInfo link;
  link.Index = index;
  std::strncpy(link.Name, name, kNameSize - 1);
  link.Loopback = loopback;
  return link;
}

std::vector<std::string> Names(const std::vector<TLinkInfo>& links) {
  std::vector<std::string> names;
  for (const TLinkInfo& link : links) names.emplace_back(link.Name);
  return names;
}

TEST(LinkOrderTest, DefaultRoutesFirstThenIfindexLoopbackLast) {
  // Deliberately not in ifindex order, as a dump need not be.
  const std::vector<TLinkInfo> links = {Link(4, "wlan0"), Link(1, "lo", true), Link(2, "eth0"),
                                        Link(3, "eth1")};
  struct {
    const char* Why;
    int32_t V4, V6;
    std::vector<std::string> Expected;
  } cases[] = {
      {"no default route", 0, 0, {"eth0", "eth1", "wlan0", "lo"}},
      {"IPv4 then IPv6", 4, 3, {"wlan0", "eth1", "eth0", "lo"}},
      {"both on one interface", 3, 3, {"eth1", "eth0", "wlan0", "lo"}},
      {"IPv6 only", 0, 4, {"wlan0", "eth0", "eth1", "lo"}},
      {"route through loopback", 1, 0, {"eth0", "eth1", "wlan0", "lo"}},
      {"route through an unknown index", 9, 0, {"eth0", "eth1", "wlan0", "lo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    EXPECT_EQ(Names(OrderLinks(links, c.V4, c.V6)), c.Expected);
  }
}

}  // namespace
