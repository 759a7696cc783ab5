// SPDX-License-Identifier: MIT
#include "history/AppRanking.h"

#include <algorithm>

#include "history/LocalCalendar.h"

// Ranks an interface's applications for display and works out the day or month they are shown for.
// Rows are sorted by both directions together, ties keeping their stored order.
std::vector<TAppTotal> RankAppTotals(const std::vector<TAppTotal>& stored,
                                     const TTrafficTotals& interfaceTotal) {
  std::vector<TAppTotal> ranked;
  TTrafficTotals named;
  for (const TAppTotal& app : stored) {
    // A stored Other is dropped because it is recomputed below: of 100 bytes with 30 and 50 named,
    // Other gets 20.
    if (app.App.empty()) continue;
    ranked.push_back(app);
    named += app.Bytes;
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const TAppTotal& a, const TAppTotal& b) {
    return a.Bytes.Both() > b.Bytes.Both();
  });
  TAppTotal other;
  other.Bytes.Received = std::max<std::int64_t>(interfaceTotal.Received - named.Received, 0);
  other.Bytes.Sent = std::max<std::int64_t>(interfaceTotal.Sent - named.Sent, 0);
  ranked.push_back(other);
  return ranked;
}

namespace {

TAppPeriod PeriodOf(const TLocalSpan& span) {
  // End is exclusive; without the -1, Last would be the following day.
  return {LocalDateText(span.Start), LocalDateText(span.End - 1), span.Start, span.End};
}

}  // namespace

TAppPeriod AppDayPeriod(std::int64_t utcSeconds) {
  return PeriodOf(LocalDayOf(utcSeconds));
}

TAppPeriod AppMonthPeriod(std::int64_t utcSeconds) {
  return PeriodOf(LocalMonthOf(utcSeconds));
}
