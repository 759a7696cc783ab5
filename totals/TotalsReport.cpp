// SPDX-License-Identifier: MIT
#include "totals/TotalsReport.h"

#include <algorithm>
#include <map>

#include "history/AppRanking.h"
#include "history/HistorySummary.h"
#include "links/Links.h"
#include "totals/TotalsText.h"

namespace {

// Past any bucket a clock can make, short of the slots' arithmetic overflowing.
constexpr std::int64_t kEverEnd = std::int64_t{1} << 60;

// The stored interfaces by name, in the order first seen.
struct TNamed {
  std::string Name;
  // Kept in stored order, which settles whose allowance AllowanceOf finds first.
  std::vector<std::int64_t> Ids;
  bool Physical = false;
};

// Stored eth0 (id 1), wlan0 (2) and eth0 (3) become eth0 with ids 1 and 3, then wlan0 with id 2.
// One physical interface among those sharing a name is enough to make the name physical.
std::vector<TNamed> ByName(const std::vector<TStoredInterface>& stored) {
  std::vector<TNamed> named;
  for (const TStoredInterface& i : stored) {
    auto it =
        std::find_if(named.begin(), named.end(), [&](const TNamed& n) { return n.Name == i.Name; });
    if (it == named.end()) it = named.insert(named.end(), TNamed{i.Name, {}, false});
    it->Ids.push_back(i.Id);
    it->Physical = it->Physical || i.Physical;
  }
  return named;
}

// The allowance of the first of ids that has one, and that id.
std::optional<std::pair<std::int64_t, TAllowance>> AllowanceOf(
    THistoryStore& store, const std::vector<std::int64_t>& ids) {
  for (const std::int64_t id : ids)
    if (auto a = store.Allowance(id)) return std::pair{id, std::move(*a)};
  return std::nullopt;
}

// The caller sums used itself, and has to do so over the period AllowancePeriodOf gives for the
// same now and reset day. Otherwise the use and the period shown beside it would not belong
// together.
TTotalsAllowance UseOf(const TAllowance& allowance, std::int64_t used, std::int64_t now) {
  TTotalsAllowance a;
  a.Allowance = allowance;
  a.Period = AllowancePeriodOf(now, allowance.ResetDay);
  a.Use = AllowanceUseOf(allowance, a.Period, used, now);
  a.Reached = AllowanceLevel(used, allowance);
  a.PastHighest = AllowancePastHighest(used, allowance);
  return a;
}

// The last count spans ending with the one that holds now: local months,
// or local hours (across days, the 23- and 25-hour ones included).
std::vector<TLocalSpan> LastMonths(std::int64_t now, int count) {
  std::vector<TLocalSpan> spans;
  // One second before a month's start lies in the month before it, whatever its length, so no day
  // arithmetic is needed.
  for (TLocalSpan m = LocalMonthOf(now); static_cast<int>(spans.size()) < count;
       m = LocalMonthOf(m.Start - 1))
    spans.push_back(m);
  std::reverse(spans.begin(), spans.end());
  return spans;
}

std::vector<TLocalSpan> LastHours(std::int64_t now, int count) {
  std::vector<TLocalSpan> spans;
  // Goes back day by day and, within a day, from its last hour to its first. At 01:30 with a count
  // of 3 it takes 01:00 and 00:00 of today, then 23:00 of yesterday. Hours of today that have not
  // begun are passed over and do not use up the count.
  for (std::int64_t dayOf = now; static_cast<int>(spans.size()) < count;) {
    std::vector<TLocalSpan> hours = LocalHoursOfDay(dayOf);
    for (auto h = hours.rbegin(); h != hours.rend() && static_cast<int>(spans.size()) < count; ++h)
      if (h->Start <= now) spans.push_back(*h);
    // Steps into the day before. It reads the first hour, so a day must have at least one.
    dayOf = hours.front().Start - 1;
  }
  std::reverse(spans.begin(), spans.end());
  return spans;
}

// Reads the buckets once, from the first span's start to the last one's end, and lets SumBySpan
// divide them. The spans must therefore run oldest first, and sums[i] belongs to spans[i].
std::vector<TTotalsRow> RowsOf(THistoryStore& store, const std::vector<std::int64_t>& ids,
                               const std::vector<TLocalSpan>& spans,
                               std::string (*label)(std::int64_t)) {
  std::vector<TTotalsRow> rows;
  if (spans.empty()) return rows;
  const std::vector<TTrafficTotals> sums =
      SumBySpan(store.Buckets(ids, spans.front().Start, spans.back().End), spans);
  for (std::size_t i = 0; i < spans.size(); ++i)
    rows.push_back({spans[i], label(spans[i].Start), sums[i]});
  return rows;
}

// Gathers the figures for one name or for the group: the fixed four spans first, then the rows
// asked for, then what the metrics formats need. The allowance is left to the caller, since a name
// and the group count its use differently.
TTotalsEntry EntryOf(THistoryStore& store, const std::string& name, bool group,
                     const std::vector<std::int64_t>& ids, const TTotalsOptions& options,
                     std::int64_t now) {
  TTotalsEntry e;
  e.Name = name;
  e.Group = group;
  using TRows = TTotalsOptions::TRows;
  const bool csv = options.Format == TTotalsOptions::TFormat::Csv;
  // Zero means no rows of days. CSV consists of rows, so it gets kHistoryDays of them when no
  // count was given.
  const int days = options.Rows == TRows::Days ? options.Count : csv ? kHistoryDays : 0;
  // Today and yesterday are read from the end of Days, so two days are summarised even for "--days
  // 1" or no rows at all.
  const THistorySummary s = SummarizeHistory(store, ids, now, std::max(days, 2));
  const THistoryDay& today = s.Days.back();
  const THistoryDay& yesterday = s.Days[s.Days.size() - 2];
  e.Today = {today.Span, today.Date, today.Bytes};
  e.Yesterday = {yesterday.Span, yesterday.Date, yesterday.Bytes};
  const TLocalSpan month = LocalMonthOf(now);
  const TLocalSpan previous = LocalMonthOf(month.Start - 1);
  e.ThisMonth = {month, s.ThisMonthName, s.ThisMonth};
  e.LastMonth = {previous, s.PreviousMonthName, s.PreviousMonth};
  if (days > 0) e.RowKind = TRows::Days;
  if (options.Rows != TRows::None) e.RowKind = options.Rows;
  // Takes the last days entries of the summary. For "--days 1" with two days summarised it starts
  // at index 1, so yesterday does not slip in as a row.
  if (days > 0)
    for (std::size_t i = s.Days.size() - static_cast<std::size_t>(days); i < s.Days.size(); ++i)
      e.Rows.push_back({s.Days[i].Span, s.Days[i].Date, s.Days[i].Bytes});
  if (options.Rows == TRows::Months)
    e.Rows = RowsOf(store, ids, LastMonths(now, options.Count), LocalMonthText);
  if (options.Rows == TRows::Hours)
    e.Rows = RowsOf(store, ids, LastHours(now, options.Count), LocalHourText);
  const bool metrics = options.Format == TTotalsOptions::TFormat::OpenMetrics ||
                       options.Format == TTotalsOptions::TFormat::Prometheus;
  // The whole history is summed only for the formats that show it.
  if (metrics) e.Ever = store.Totals(ids, 0, kEverEnd);
  // The applications are looked up by name and date, not by id, so the group's come from what is
  // stored under kAllPhysicalName. Today's total goes along for the ranking.
  if (metrics && options.Apps)
    e.AppsToday = RankAppTotals(store.AppTotals(name, today.Date, today.Date), today.Bytes);
  return e;
}

}  // namespace

// When there is no report, shortfall.Why says why. An empty history is told apart first, before a
// name given with --interface is looked up.
std::optional<TTotalsReport> BuildTotalsReport(THistoryStore& store, const TTotalsOptions& options,
                                               const std::vector<std::string>& excluded,
                                               std::int64_t nowUtc, TTotalsShortfall& shortfall) {
  shortfall = {};
  const std::vector<TNamed> named = ByName(store.Interfaces());
  if (named.empty()) {
    shortfall.Why = TTotalsShortfall::TWhy::Empty;
    return std::nullopt;
  }
  TTotalsReport report;
  report.Now = nowUtc;

  const auto addNamed = [&](const TNamed& n) {
    TTotalsEntry e = EntryOf(store, n.Name, false, n.Ids, options, nowUtc);
    // The entry's figures add up all ids of the name, but the allowance is measured on the one id
    // that carries it. Its use can therefore be less than the entry's own sums over the same time.
    if (auto a = AllowanceOf(store, n.Ids)) {
      const TLocalSpan period = AllowancePeriodOf(nowUtc, a->second.ResetDay);
      // Used as the tray counts it: the interface that has the allowance.
      const std::int64_t used = store.Totals(a->first, period.Start, period.End).Both();
      e.Allowance = UseOf(a->second, used, nowUtc);
    }
    report.Entries.push_back(std::move(e));
  };
  // always is true when the user asked for the group by name: it is then shown without an
  // allowance too, and false comes back if it has no interfaces. Otherwise the group is added only
  // where it has an allowance, even with no members.
  const auto addGroup = [&](bool always) {
    const std::optional<TAllowance> allowance = store.GroupAllowance(kAllPhysicalName);
    if (!always && !allowance) return true;
    const std::vector<std::int64_t> ids = PhysicalInterfaceIds(store, excluded);
    if (ids.empty() && always) return false;
    TTotalsEntry e = EntryOf(store, kAllPhysicalName, true, ids, options, nowUtc);
    // Turns the group's ids back into names, in the order of named. A name with several ids in the
    // group is listed once.
    for (const TNamed& n : named)
      for (const std::int64_t id : n.Ids)
        if (std::find(ids.begin(), ids.end(), id) != ids.end() &&
            std::find(e.Members.begin(), e.Members.end(), n.Name) == e.Members.end())
          e.Members.push_back(n.Name);
    if (allowance) {
      const TLocalSpan period = AllowancePeriodOf(nowUtc, allowance->ResetDay);
      e.Allowance = UseOf(*allowance, store.Totals(ids, period.Start, period.End).Both(), nowUtc);
    }
    report.Entries.push_back(std::move(e));
    return true;
  };

  if (!options.Interface.empty()) {
    if (options.Interface == kAllPhysicalName) {
      if (!addGroup(true)) {
        shortfall.Why = TTotalsShortfall::TWhy::NoSuchInterface;
        return std::nullopt;
      }
      return report;
    }
    const auto it = std::find_if(named.begin(), named.end(),
                                 [&](const TNamed& n) { return n.Name == options.Interface; });
    if (it == named.end()) {
      shortfall.Why = TTotalsShortfall::TWhy::NoSuchInterface;
      return std::nullopt;
    }
    addNamed(*it);
    return report;
  }

  // Where nothing is stored as physical, the filter below lets every name through, so the report
  // is not left empty.
  const bool anyPhysical =
      std::any_of(named.begin(), named.end(), [](const TNamed& n) { return n.Physical; });
  for (const TNamed& n : named)
    // The router is the provider's figure: listed whenever it was recorded.
    if (!anyPhysical || n.Physical || n.Name == kRouterName || AllowanceOf(store, n.Ids))
      addNamed(n);
  // The result can be ignored: with false passed in, addGroup has no path that returns false.
  addGroup(false);
  return report;
}
