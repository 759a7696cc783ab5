// SPDX-License-Identifier: MIT
// Local days and months in zones with clock changes and a half-hour offset.
// Expected spans are written as UTC times, worked out from each zone's rules.
#include "history/LocalCalendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "history/HistoryRecorder.h"
#include "history/TrafficHistory.h"
#include "history/tests/HistoryTestSupport.h"

namespace {

struct TDayCase {
  const char* Case;
  const char* Zone;
  std::int64_t At;  // a moment inside the day
  std::int64_t Start, End;
  int Hours;  // how many local hours that day has
};

std::ostream& operator<<(std::ostream& os, const TDayCase& c) {
  return os << c.Case;
}

const TDayCase kDays[] = {
    // New York: EST (-5) to EDT (-4) at 02:00 on 10 March 2024, back on 3 November.
    {"NewYorkSpringForward", "America/New_York", Utc(2024, 3, 10, 12), Utc(2024, 3, 10, 5),
     Utc(2024, 3, 11, 4), 23},
    {"NewYorkFallBack", "America/New_York", Utc(2024, 11, 3, 12), Utc(2024, 11, 3, 4),
     Utc(2024, 11, 4, 5), 25},
    {"NewYorkPlainDay", "America/New_York", Utc(2024, 7, 4, 3, 59), Utc(2024, 7, 3, 4),
     Utc(2024, 7, 4, 4), 24},
    // Berlin: CET (+1) to CEST (+2) at 02:00 on 31 March 2024, back on 27 October.
    {"BerlinSpringForward", "Europe/Berlin", Utc(2024, 3, 31, 1, 30), Utc(2024, 3, 30, 23),
     Utc(2024, 3, 31, 22), 23},
    {"BerlinFallBack", "Europe/Berlin", Utc(2024, 10, 27, 0, 30), Utc(2024, 10, 26, 22),
     Utc(2024, 10, 27, 23), 25},
    // Kolkata: +5:30 all year; local midnight is 18:30 UTC.
    {"KolkataHalfHour", "Asia/Kolkata", Utc(2024, 6, 14, 18, 30), Utc(2024, 6, 14, 18, 30),
     Utc(2024, 6, 15, 18, 30), 24},
    {"KolkataLastMinute", "Asia/Kolkata", Utc(2024, 6, 14, 18, 29, 59), Utc(2024, 6, 13, 18, 30),
     Utc(2024, 6, 14, 18, 30), 24},
};

class LocalDay : public testing::TestWithParam<TDayCase> {};

TEST_P(LocalDay, SpanAndHours) {
  const TDayCase& c = GetParam();
  TZoneScope zone(c.Zone);
  const TLocalSpan day = LocalDayOf(c.At);
  EXPECT_EQ(day.Start, c.Start);
  EXPECT_EQ(day.End, c.End);
  const auto hours = LocalHoursOfDay(c.At);
  ASSERT_EQ(static_cast<int>(hours.size()), c.Hours);
  EXPECT_EQ(hours.front().Start, c.Start);
  EXPECT_EQ(hours.back().End, c.End);
  for (std::size_t i = 1; i < hours.size(); ++i) EXPECT_EQ(hours[i].Start, hours[i - 1].End);
}

// Daily totals from stored buckets: with 1000 bytes in every quarter hour,
// a day holds 1000 x its quarter hours, and is the sum of its hours.
TEST_P(LocalDay, DailyTotalIsTheSumOfTheLocalDaysHours) {
  const TDayCase& c = GetParam();
  TZoneScope zone(c.Zone);
  TScratchDir dir;
  THistoryStore store(dir.File(THistoryStore::kFileName), c.At);
  THistoryRecorder recorder;
  for (std::int64_t t = c.Start - 86400; t < c.End + 86400; t += kSlotSeconds)
    recorder.Record("eth0", nullptr, 1000, 10, t);
  store.Flush(recorder, c.At);
  const auto id = store.FindInterface({"eth0", {}});
  ASSERT_TRUE(id);

  const auto days = LocalDaysEndingAt(c.At, 3);
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[2].Start, c.Start);
  EXPECT_EQ(days[1].End, days[2].Start);
  const auto buckets = store.Buckets(*id, days[0].Start, days[2].End);
  const auto daily = SumBySpan(buckets, days);
  const std::int64_t quarters = c.Hours * 4;
  EXPECT_EQ(daily[2], (TTrafficTotals{1000 * quarters, 10 * quarters}));

  TTrafficTotals byHours;
  for (const TTrafficTotals& h : SumBySpan(buckets, LocalHoursOfDay(c.At))) byHours += h;
  EXPECT_EQ(byHours, daily[2]);
  EXPECT_EQ(store.Totals(*id, c.Start, c.End), daily[2]);
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalDay, testing::ValuesIn(kDays),
                         [](const auto& info) { return std::string(info.param.Case); });

TEST(LocalCalendar, MonthsAcrossTheYearAndALeapFebruary) {
  {
    TZoneScope zone("Europe/Berlin");
    const TLocalSpan feb = LocalMonthOf(Utc(2024, 2, 29, 22, 59));
    EXPECT_EQ(feb.Start, Utc(2024, 1, 31, 23));
    EXPECT_EQ(feb.End, Utc(2024, 2, 29, 23));
    // 23:00 UTC on 29 February is already March in Berlin.
    EXPECT_EQ(LocalMonthText(Utc(2024, 2, 29, 23)), "2024-03");
  }
  {
    TZoneScope zone("America/New_York");
    const TLocalSpan dec = LocalMonthOf(Utc(2025, 1, 1, 4, 59));
    EXPECT_EQ(dec.Start, Utc(2024, 12, 1, 5));
    EXPECT_EQ(dec.End, Utc(2025, 1, 1, 5));
    EXPECT_EQ(LocalDateText(Utc(2025, 1, 1, 4, 59)), "2024-12-31");
    // The 30 days up to 1 January: the oldest is 3 December.
    const auto days = LocalDaysEndingAt(Utc(2025, 1, 1, 12), 30);
    EXPECT_EQ(LocalDateText(days.front().Start), "2024-12-03");
    EXPECT_EQ(days.back().Start, Utc(2025, 1, 1, 5));
  }
}

struct TPeriodCase {
  const char* Case;
  std::int64_t At;
  int ResetDay;
  std::int64_t Start, End;
};

std::ostream& operator<<(std::ostream& os, const TPeriodCase& c) {
  return os << c.Case;
}

// In UTC, so the expected spans read as dates.
const TPeriodCase kPeriods[] = {
    {"FirstOfMonth", Utc(2024, 5, 17, 9), 1, Utc(2024, 5, 1), Utc(2024, 6, 1)},
    {"BeforeTheResetDay", Utc(2024, 5, 14, 23, 59), 15, Utc(2024, 4, 15), Utc(2024, 5, 15)},
    {"OnTheResetDay", Utc(2024, 5, 15), 15, Utc(2024, 5, 15), Utc(2024, 6, 15)},
    {"ThirtyFirstInLeapFebruary", Utc(2024, 3, 10), 31, Utc(2024, 2, 29), Utc(2024, 3, 31)},
    {"ThirtyFirstAfterFebruary", Utc(2023, 3, 31, 1), 31, Utc(2023, 3, 31), Utc(2023, 4, 30)},
    {"AcrossTheYear", Utc(2025, 1, 5), 20, Utc(2024, 12, 20), Utc(2025, 1, 20)},
    {"DayOutOfRangeIsClamped", Utc(2024, 5, 17), 0, Utc(2024, 5, 1), Utc(2024, 6, 1)},
};

class AllowancePeriod : public testing::TestWithParam<TPeriodCase> {};

TEST_P(AllowancePeriod, Span) {
  TZoneScope zone("UTC");
  const TLocalSpan p = AllowancePeriodOf(GetParam().At, GetParam().ResetDay);
  EXPECT_EQ(p.Start, GetParam().Start);
  EXPECT_EQ(p.End, GetParam().End);
}

INSTANTIATE_TEST_SUITE_P(Days, AllowancePeriod, testing::ValuesIn(kPeriods),
                         [](const auto& info) { return std::string(info.param.Case); });

TEST(AllowancePeriod, StartsAtLocalMidnight) {
  TZoneScope zone("Asia/Kolkata");
  const TLocalSpan p = AllowancePeriodOf(Utc(2024, 6, 1, 12), 1);
  EXPECT_EQ(p.Start, Utc(2024, 5, 31, 18, 30));
  EXPECT_EQ(p.End, Utc(2024, 6, 30, 18, 30));
}

}  // namespace
