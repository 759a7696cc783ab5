// SPDX-License-Identifier: MIT
#include "historyview/AppDayHandover.h"

#include <cstdint>

// Feeds one interval's rows into the pending recorder; a row with an empty id also brings the
// names of its possible sources.
void TAppDayHandover::Add(const std::string& interface, const std::string& day,
                          const std::vector<TAppUse>& rows) {
  for (const TAppUse& row : rows) {
    if (row.Id.empty()) {
      FPending.AddSources(interface, day, "udp", row.UdpOf);
      FPending.AddSources(interface, day, "closed", row.ClosedOf);
    }
    // The sources above are already added, even for a row without bytes.
    if (row.Received == 0 && row.Sent == 0) continue;
    FPending.Add(interface, day, row.Id, row.Name, static_cast<std::int64_t>(row.Received),
                 static_cast<std::int64_t>(row.Sent));
  }
}
