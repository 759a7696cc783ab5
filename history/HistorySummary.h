// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryCsv.h"
#include "history/LocalCalendar.h"
#include "history/TrafficHistory.h"

// What the history window shows of one interface, all in local time.
struct THistoryDay {
  TLocalSpan Span;
  std::string Date;  // "YYYY-MM-DD"
  TTrafficTotals Bytes;
};

struct THistorySummary {
  std::vector<THistoryDay> Days;           // the last days, oldest first, today last
  std::vector<TTrafficTotals> TodayHours;  // today's local hours (23 to 25 of them)
  TTrafficTotals Today, ThisMonth, PreviousMonth;
  std::string ThisMonthName, PreviousMonthName;  // "YYYY-MM"
};

inline constexpr int kHistoryDays = 30;

// Reads the stored buckets of the interface and sums them by local day,
// hour and month around nowUtc.
THistorySummary SummarizeHistory(THistoryStore& store, std::int64_t interfaceId,
                                 std::int64_t nowUtc, int days = kHistoryDays);
// The same for several interfaces added up (all physical interfaces).
THistorySummary SummarizeHistory(THistoryStore& store,
                                 const std::vector<std::int64_t>& interfaceIds, std::int64_t nowUtc,
                                 int days = kHistoryDays);

// The stored interfaces that were physical when last seen, less the names
// excluded: the members of all physical interfaces in the history.
std::vector<std::int64_t> PhysicalInterfaceIds(THistoryStore& store,
                                               const std::vector<std::string>& excluded);

// The summary's days as CSV lines for one interface.
std::vector<TCsvDay> CsvDaysOf(const THistorySummary& summary, const std::string& interfaceName);
