// SPDX-License-Identifier: MIT
#include "history/HistorySummary.h"

#include <algorithm>

// Builds the figures for a history view from stored buckets: daily totals, today's hours, today,
// this month and the previous one. The buckets are fetched once, over a range wide enough for
// every figure, and then summed over different local time spans. Other functions here turn the
// daily totals into CSV rows and choose the interface ids to sum for all physical interfaces.
THistorySummary SummarizeHistory(THistoryStore& store, std::int64_t interfaceId,
                                 std::int64_t nowUtc, int days) {
  return SummarizeHistory(store, std::vector<std::int64_t>{interfaceId}, nowUtc, days);
}

THistorySummary SummarizeHistory(THistoryStore& store,
                                 const std::vector<std::int64_t>& interfaceIds, std::int64_t nowUtc,
                                 int days) {
  THistorySummary s;
  const std::vector<TLocalSpan> spans = LocalDaysEndingAt(nowUtc, days);
  const TLocalSpan month = LocalMonthOf(nowUtc);
  // One second before this month starts lies in the previous month, whatever its length.
  const TLocalSpan previous = LocalMonthOf(month.Start - 1);
  // The range must cover the day list and both months, since every sum below draws on the same
  // buckets. With no days, the two months alone set it.
  const std::int64_t from =
      std::min(spans.empty() ? month.Start : spans.front().Start, previous.Start);
  const std::int64_t to = std::max(spans.empty() ? month.End : spans.back().End, month.End);
  const std::vector<TTrafficBucket> buckets = interfaceIds.size() == 1
                                                  ? store.Buckets(interfaceIds.front(), from, to)
                                                  : store.Buckets(interfaceIds, from, to);

  const std::vector<TTrafficTotals> daily = SumBySpan(buckets, spans);
  for (std::size_t i = 0; i < spans.size(); ++i)
    s.Days.push_back({spans[i], LocalDateText(spans[i].Start), daily[i]});
  s.TodayHours = SumBySpan(buckets, LocalHoursOfDay(nowUtc));
  const TLocalSpan today = LocalDayOf(nowUtc);
  const std::vector<TTrafficTotals> wide = SumBySpan(buckets, {previous, month});
  s.PreviousMonth = wide[0];
  s.ThisMonth = wide[1];
  s.Today = SumBySpan(buckets, {today})[0];
  s.ThisMonthName = LocalMonthText(month.Start);
  s.PreviousMonthName = LocalMonthText(previous.Start);
  return s;
}

// Keeps the summary's day order and gives days without traffic a row as well.
std::vector<TCsvDay> CsvDaysOf(const THistorySummary& summary, const std::string& interfaceName) {
  std::vector<TCsvDay> lines;
  for (const THistoryDay& d : summary.Days) lines.push_back({d.Date, interfaceName, d.Bytes});
  return lines;
}

// Exclusion goes by name alone, so it drops every stored interface of that name, whatever its
// address.
std::vector<std::int64_t> PhysicalInterfaceIds(THistoryStore& store,
                                               const std::vector<std::string>& excluded) {
  std::vector<std::int64_t> ids;
  for (const TStoredInterface& i : store.Interfaces())
    if (i.Physical && std::find(excluded.begin(), excluded.end(), i.Name) == excluded.end())
      ids.push_back(i.Id);
  return ids;
}
