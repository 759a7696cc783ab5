// SPDX-License-Identifier: MIT
#include "history/LocalCalendar.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Turns UTC moments into spans and texts of the local calendar, and sums buckets over such spans.
// Day, month and allowance spans take both edges from StartOfDate, so neighbouring ones meet
// without gap or overlap even when the clocks change. Hours are cut from a day's span in fixed
// steps. SumBySpan needs only the finished spans and does no calendar work itself.
std::tm LocalTm(std::int64_t utcSeconds) {
  const std::time_t t = static_cast<std::time_t>(utcSeconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// month0 must be 0 to 11, as it indexes the table without carrying. By the leap rule 2000 has a 29
// February and 1900 does not.
int DaysInMonth(int year, int month0) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month0 == 1 && leap ? 29 : kDays[month0];
}

// The first moment of a local calendar date (month0 and day may be out of
// range: they carry over). Where midnight does not exist (clocks jump forward
// at 00:00), the day starts when the clocks land.
std::int64_t StartOfDate(int year, int month0, int day) {
  std::tm noon{};
  noon.tm_year = year - 1900;
  noon.tm_mon = month0;
  noon.tm_mday = day;
  // Noon stays clear of clock changes around midnight, so normalising cannot slip to a
  // neighbouring date. Day 0 of March, for one, becomes the last day of February.
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  std::mktime(&noon);  // the wanted date, normalised
  std::tm midnight = noon;
  midnight.tm_hour = 0;
  midnight.tm_min = 0;
  midnight.tm_sec = 0;
  midnight.tm_isdst = -1;
  std::time_t t = std::mktime(&midnight);
  const auto before = [&noon](std::time_t x) {
    const std::tm got = LocalTm(x);
    return got.tm_year < noon.tm_year ||
           (got.tm_year == noon.tm_year && got.tm_yday < noon.tm_yday);
  };
  // Where midnight is skipped, mktime may answer with a time on the day before: from 23:00, four
  // steps reach 01:00, the first moment of the date. The limit of 16 steps is four hours.
  for (int i = 0; i < 16 && before(t); ++i) t += 900;
  // Where midnight comes twice, mktime may pick the later one; this walks back to the first.
  for (int i = 0; i < 16 && !before(t - 900); ++i) t -= 900;
  return static_cast<std::int64_t>(t);
}

}  // namespace

TLocalSpan LocalDayOf(std::int64_t utcSeconds) {
  const std::tm tm = LocalTm(utcSeconds);
  const int year = tm.tm_year + 1900;
  return {StartOfDate(year, tm.tm_mon, tm.tm_mday), StartOfDate(year, tm.tm_mon, tm.tm_mday + 1)};
}

TLocalSpan LocalMonthOf(std::int64_t utcSeconds) {
  const std::tm tm = LocalTm(utcSeconds);
  const int year = tm.tm_year + 1900;
  return {StartOfDate(year, tm.tm_mon, 1), StartOfDate(year, tm.tm_mon + 1, 1)};
}

std::vector<TLocalSpan> LocalDaysEndingAt(std::int64_t utcSeconds, int count) {
  std::vector<TLocalSpan> days;
  if (count <= 0) return days;
  const std::tm tm = LocalTm(utcSeconds);
  const int year = tm.tm_year + 1900;
  days.reserve(static_cast<std::size_t>(count));
  for (int back = count - 1; back >= 0; --back) {
    // May be zero or negative: on 3 March, five days back gives -2, which StartOfDate carries to
    // 26 February in a common year.
    const int day = tm.tm_mday - back;
    days.push_back({StartOfDate(year, tm.tm_mon, day), StartOfDate(year, tm.tm_mon, day + 1)});
  }
  return days;
}

std::vector<TLocalSpan> LocalHoursOfDay(std::int64_t utcSeconds) {
  const TLocalSpan day = LocalDayOf(utcSeconds);
  // Hours are 3600 s of real time from the day's start; a 30-minute shift of
  // the clocks (Lord Howe) leaves a last, shorter hour.
  std::vector<TLocalSpan> hours;
  for (std::int64_t t = day.Start; t < day.End; t += 3600)
    hours.push_back({t, std::min(t + 3600, day.End)});
  return hours;
}

TLocalSpan AllowancePeriodOf(std::int64_t utcSeconds, int resetDay) {
  resetDay = std::clamp(resetDay, 1, 31);
  const std::tm tm = LocalTm(utcSeconds);
  int year = tm.tm_year + 1900;
  int month0 = tm.tm_mon;
  const auto resetIn = [resetDay](int y, int m0) {
    // m0 may be -1 or 12: carry into the year.
    const int yy = y + (m0 < 0 ? -1 : m0 > 11 ? 1 : 0);
    const int mm = (m0 + 12) % 12;
    // A resetDay of 31 becomes 28 in February 2023, rather than carrying over into March.
    return StartOfDate(yy, mm, std::min(resetDay, DaysInMonth(yy, mm)));
  };
  std::int64_t start = resetIn(year, month0);
  // This month's reset is still ahead, so the period began last month. On 10 March with resetDay
  // 15 it runs from 15 February to 15 March.
  if (start > utcSeconds) {
    --month0;
    if (month0 < 0) {
      month0 = 11;
      --year;
    }
    start = resetIn(year, month0);
  }
  return {start, resetIn(year, month0 + 1)};
}

std::string LocalDateText(std::int64_t utcSeconds) {
  const std::tm tm = LocalTm(utcSeconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

std::string LocalMonthText(std::int64_t utcSeconds) {
  const std::tm tm = LocalTm(utcSeconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d", tm.tm_year + 1900, tm.tm_mon + 1);
  return text;
}

std::string LocalStampText(std::int64_t utcSeconds) {
  const std::tm tm = LocalTm(utcSeconds);
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::vector<TTrafficTotals> SumBySpan(const std::vector<TTrafficBucket>& buckets,
                                      const std::vector<TLocalSpan>& spans) {
  std::vector<TTrafficTotals> sums(spans.size());
  // s only moves forward, which is why both lists must be sorted; one pass then serves them all.
  std::size_t s = 0;
  for (const TTrafficBucket& b : buckets) {
    const std::int64_t at = b.Slot * kSlotSeconds;
    while (s < spans.size() && spans[s].End <= at) ++s;
    if (s == spans.size()) break;
    // A bucket that starts before the first span, or in a gap between two, is left out.
    if (at >= spans[s].Start) sums[s] += b.Bytes;
  }
  return sums;
}
