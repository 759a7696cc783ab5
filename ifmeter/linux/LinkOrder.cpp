// SPDX-License-Identifier: MIT
#include "ifmeter/linux/LinkOrder.h"

#include <algorithm>

namespace ifmeter {

std::vector<TLinkInfo> OrderLinks(std::vector<TLinkInfo> links, int32_t defaultV4,
                                  int32_t defaultV6) {
  auto rank = [&](const TLinkInfo& link) {
    // A default route through loopback is no reason to list it first.
    if (link.Loopback) return 3;
    if (defaultV4 != 0 && link.Index == defaultV4) return 0;
    if (defaultV6 != 0 && link.Index == defaultV6) return 1;
    return 2;
  };
  std::stable_sort(links.begin(), links.end(), [&](const TLinkInfo& a, const TLinkInfo& b) {
    const int ra = rank(a);
    const int rb = rank(b);
    if (ra != rb) return ra < rb;
    return a.Index < b.Index;
  });
  return links;
}

}  // namespace ifmeter
