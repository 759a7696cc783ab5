// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryTypes.h"

// Days and months of the local time zone (the TZ variable, else the
// system's), as spans of UTC seconds [start, end). A day where the clocks
// change is 23 or 25 hours long.

struct TLocalSpan {
  std::int64_t Start = 0;
  std::int64_t End = 0;
};

// The local day that holds utcSeconds.
TLocalSpan LocalDayOf(std::int64_t utcSeconds);
// The local calendar month that holds utcSeconds.
TLocalSpan LocalMonthOf(std::int64_t utcSeconds);
// The days [first, last] ending with the day of utcSeconds, count of them,
// oldest first.
std::vector<TLocalSpan> LocalDaysEndingAt(std::int64_t utcSeconds, int count);
// The local hours of the day that holds utcSeconds (23, 24 or 25 of them).
std::vector<TLocalSpan> LocalHoursOfDay(std::int64_t utcSeconds);

// A plan's period that holds utcSeconds, when it resets at local midnight on
// resetDay of each month (1 to 31; a month shorter than that resets on its
// last day).
TLocalSpan AllowancePeriodOf(std::int64_t utcSeconds, int resetDay);

// "YYYY-MM-DD" and "YYYY-MM" of a moment, local time.
std::string LocalDateText(std::int64_t utcSeconds);
std::string LocalMonthText(std::int64_t utcSeconds);
// "YYYYMMDD-HHMMSS", local time.
std::string LocalStampText(std::int64_t utcSeconds);

// The buckets' bytes summed per span; a bucket counts for the span its start
// lies in. buckets and spans are sorted by time.
std::vector<TTrafficTotals> SumBySpan(const std::vector<TTrafficBucket>& buckets,
                                      const std::vector<TLocalSpan>& spans);
