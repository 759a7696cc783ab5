// SPDX-License-Identifier: MIT
// The small rules the history shows itself by: decimal units, the
// allowance's announcements, the CSV lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "history/Allowance.h"
#include "history/ByteUnits.h"
#include "history/HistoryCsv.h"
#include "history/tests/HistoryTestSupport.h"

namespace {

// One row of the table below: a byte count and the exact text it must be shown as.
struct TBytesCase {
  std::int64_t Bytes;
  const char* Want;
};

// GoogleTest prints a parameter through this operator, found because it stands in the namespace of
// the type. Without it a failing case would show the struct's raw memory instead of the count.
std::ostream& operator<<(std::ostream& os, const TBytesCase& c) {
  return os << c.Bytes;
}

class ByteUnits : public testing::TestWithParam<TBytesCase> {};

TEST_P(ByteUnits, DecimalWithThreeDigits) {
  EXPECT_EQ(FormatBytes(GetParam().Bytes), GetParam().Want);
}

// The unit is settled after rounding, not before: 9995 is 9.995 kB, which rounds to 10.0 and so
// loses a decimal, and 999500 would round to 1000 kB and so moves up to 1.00 MB. Negative counts
// show as zero. TB is the last unit, so from there the digits before the point simply grow past
// three. INT64_MAX has no room above it for adding half a unit before a division.
INSTANTIATE_TEST_SUITE_P(
    Table, ByteUnits,
    testing::Values(TBytesCase{-5, "0 B"}, TBytesCase{0, "0 B"}, TBytesCase{999, "999 B"},
                    TBytesCase{1000, "1.00 kB"}, TBytesCase{1234, "1.23 kB"},
                    TBytesCase{1235, "1.24 kB"},  // half up
                    TBytesCase{9995, "10.0 kB"},  // rounds into the next width
                    TBytesCase{99949, "99.9 kB"}, TBytesCase{99950, "100 kB"},
                    TBytesCase{999499, "999 kB"}, TBytesCase{999500, "1.00 MB"},  // never "1000 kB"
                    TBytesCase{456'000'000, "456 MB"}, TBytesCase{1'230'000'000, "1.23 GB"},
                    TBytesCase{1'000'000'000'000, "1.00 TB"},
                    TBytesCase{12'345'000'000'000'000, "12345 TB"},
                    TBytesCase{INT64_MAX, "9223372 TB"}));

// What a user types for a size: decimal units only, exact to the byte.
TEST(ByteSizes, ParsedFromWhatUsersType) {
  // A refusal is nullopt, which keeps it apart from a size of zero. One space before the unit is
  // taken, two are not. A fraction is accepted only if it comes to whole bytes: 1.5TB does, while
  // 1.0000000001kB would be 1000.0000001 bytes.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"50GB", 50'000'000'000},
      {"500MB", 500'000'000},
      {"500 MB", 500'000'000},
      {"1.5TB", 1'500'000'000'000},
      {"1.23 GB", 1'230'000'000},  // as FormatBytes writes it
      {"750kB", 750'000},
      {"750KB", 750'000},
      {"2gb", 2'000'000'000},
      {"1000B", 1000},
      {".5GB", 500'000'000},
      {"9223372036854775807B", INT64_MAX},
      {"9223372036854775808B", std::nullopt},  // past INT64_MAX
      {"50", std::nullopt},                    // no unit
      {"50GiB", std::nullopt},                 // binary units are not the meter's
      {"1.5B", std::nullopt},                  // a fraction of a byte
      {"1.0000000001kB", std::nullopt},
      {"-5GB", std::nullopt},
      {"5.GB", std::nullopt},
      {"1.2.3GB", std::nullopt},
      {"5  GB", std::nullopt},
      {"GB", std::nullopt},
      {"", std::nullopt},
      {"5 GB extra", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ParseBytes(text), want) << text;
}

// NotifiedPeriod and NotifiedPercent are what was remembered before the call, Want and WantPercent
// what must come out of it. Thresholds stands last with a default so that rows may leave it out.
struct TAnnounceCase {
  const char* Case;
  std::int64_t Limit;
  std::int64_t PeriodStart;
  std::int64_t NotifiedPeriod;
  int NotifiedPercent;
  std::int64_t Used;
  int Want;         // threshold announced now
  int WantPercent;  // threshold recorded afterwards
  std::vector<int> Thresholds = {80, 100};
};

std::ostream& operator<<(std::ostream& os, const TAnnounceCase& c) {
  return os << c.Case;
}

const std::vector<int> kFour = {50, 80, 90, 100};

class AllowanceAnnouncement : public testing::TestWithParam<TAnnounceCase> {};

// The call both returns the threshold to announce, 0 for none, and updates the allowance in place,
// so both are checked. The remembered percent counts only for its own period: with period 9
// starting after 100 was told in period 5, 850 of 1000 announces 80 again.
TEST_P(AllowanceAnnouncement, OncePerLevelAndPeriod) {
  const TAnnounceCase& c = GetParam();
  TAllowance a{c.Limit, 1, c.NotifiedPeriod, c.NotifiedPercent, c.Thresholds};
  EXPECT_EQ(AllowanceToAnnounce(a, {c.PeriodStart, c.PeriodStart + 1000}, c.Used), c.Want);
  EXPECT_EQ(a.NotifiedPercent, c.WantPercent);
  EXPECT_EQ(a.NotifiedPeriod, c.PeriodStart);
}

// A share is never rounded up to a threshold: 999 of 1000 announces 90, not 100. In the huge case
// the use lies less than one byte above 80 percent of INT64_MAX, and multiplying it by 100 in 64
// bits would overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, AllowanceAnnouncement,
    testing::Values(TAnnounceCase{"Below80", 1000, 5, 5, 0, 799, 0, 0},
                    TAnnounceCase{"Reaches80", 1000, 5, 5, 0, 800, 80, 80},
                    TAnnounceCase{"80AlreadyTold", 1000, 5, 5, 80, 950, 0, 80},
                    TAnnounceCase{"Reaches100", 1000, 5, 5, 80, 1000, 100, 100},
                    TAnnounceCase{"BothAtOnceTellsOnly100", 1000, 5, 5, 0, 5000, 100, 100},
                    TAnnounceCase{"100AlreadyTold", 1000, 5, 5, 100, 9000, 0, 100},
                    TAnnounceCase{"NewPeriodStartsOver", 1000, 9, 5, 100, 850, 80, 80},
                    TAnnounceCase{"NoLimitNoAnnouncement", 0, 5, 5, 0, 9000, 0, 0},
                    TAnnounceCase{"HugeNumbersDoNotOverflow", INT64_MAX, 5, 5, 0,
                                  INT64_MAX - INT64_MAX / 5, 80, 80},
                    // A list of its own: each threshold once, the highest of
                    // several crossed at once, one above the limit too.
                    TAnnounceCase{"ListBelowFirst", 1000, 5, 5, 0, 499, 0, 0, kFour},
                    TAnnounceCase{"ListReaches50", 1000, 5, 5, 0, 500, 50, 50, kFour},
                    TAnnounceCase{"List50AlreadyTold", 1000, 5, 5, 50, 799, 0, 50, kFour},
                    TAnnounceCase{"ListReaches80", 1000, 5, 5, 50, 800, 80, 80, kFour},
                    TAnnounceCase{"ListReaches90", 1000, 5, 5, 80, 900, 90, 90, kFour},
                    TAnnounceCase{"ListSkipsTo100", 1000, 5, 5, 50, 1000, 100, 100, kFour},
                    TAnnounceCase{"ListAllAtOnce", 1000, 5, 5, 0, 999, 90, 90, kFour},
                    TAnnounceCase{"ListAfterRestartQuiet", 1000, 5, 5, 90, 950, 0, 90, kFour},
                    TAnnounceCase{"AboveTheLimit", 1000, 5, 5, 100, 1200, 120, 120, {100, 120}}),
    [](const auto& info) { return std::string(info.param.Case); });

// Accepted values run from 1 to 1000, with spaces around them ignored, and come back ascending
// without duplicates. One bad entry refuses the whole list, as do an empty text, a trailing comma
// and a list of 21.
TEST(AllowanceThresholds, ParsedSortedOnceOrRefused) {
  const struct {
    const char* Text;
    std::optional<std::vector<int>> Want;
  } cases[] = {
      {"80,100", std::vector<int>{80, 100}},
      {" 90 , 50,80,100 ", std::vector<int>{50, 80, 90, 100}},
      {"100,100,80", std::vector<int>{80, 100}},
      {"1,1000", std::vector<int>{1, 1000}},
      {"", std::nullopt},
      {"80,", std::nullopt},
      {"0,100", std::nullopt},
      {"1001", std::nullopt},
      {"80;100", std::nullopt},
      {"-5,80", std::nullopt},
      {"80.5", std::nullopt},
      {"00000080", std::nullopt},
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseThresholds(c.Text), c.Want) << c.Text;
  EXPECT_EQ(ThresholdsText({50, 80, 90, 100}), "50,80,90,100");
}

// Reaching the highest threshold already counts as past it. That threshold may lie above the
// limit: 1100 of 1000 is 110 percent, still under 120. A limit of 0 means none, so no use is past
// it.
TEST(AllowanceThresholds, PastTheHighestOnly) {
  const TAllowance a{1000, 1, 0, 0, {50, 80, 90, 100}};
  EXPECT_FALSE(AllowancePastHighest(999, a));
  EXPECT_TRUE(AllowancePastHighest(1000, a));
  EXPECT_TRUE(AllowancePastHighest(5000, a));
  EXPECT_FALSE(AllowancePastHighest(1100, TAllowance{1000, 1, 0, 0, {80, 120}}));
  EXPECT_FALSE(AllowancePastHighest(5000, TAllowance{0, 1, 0, 0, {80, 100}}));
}

// March 2024 in Berlin, the plan starting on the 1st: 31 days less the
// hour the clocks skip on the 31st (2,674,800 s). At midnight starting the
// 12th, 11 days (950,400 s) have gone and 20 days are left, today included.
TEST(AllowanceUse, ProjectionAndWhatIsLeftPerDay) {
  // Must come before the period is computed, since its bounds are local midnights.
  TZoneScope zone("Europe/Berlin");
  const TAllowance a{50'000'000'000, 1, 0, 0};
  // 23:00 UTC on the 11th is midnight of the 12th in Berlin, one hour ahead in winter.
  const std::int64_t now = Utc(2024, 3, 11, 23);
  const TLocalSpan period = AllowancePeriodOf(now, a.ResetDay);
  ASSERT_EQ(period.Start, Utc(2024, 2, 29, 23));
  // Summer time has begun by then, so local midnight of 1 April is 22:00 UTC, not 23:00.
  ASSERT_EQ(period.End, Utc(2024, 3, 31, 22));
  const TAllowanceUse use = AllowanceUseOf(a, period, 11'000'000'000, now);
  EXPECT_EQ(use.PercentHundredths, 2200);
  // The exact quotient ends in a third of a byte, which is dropped.
  EXPECT_EQ(use.Projected, 30'958'333'333);  // 11 GB x 2,674,800 / 950,400
  EXPECT_EQ(use.DaysLeft, 20);
  EXPECT_EQ(use.LeftPerDay, 1'950'000'000);  // 39 GB over 20 days

  // Over the limit on the last day: nothing left, one day to go.
  const TAllowanceUse over = AllowanceUseOf(a, period, 60'000'000'000, Utc(2024, 3, 31, 12));
  EXPECT_EQ(over.DaysLeft, 1);
  // 10 GB over the limit gives zero here, not a negative allowance, while the percentage below is
  // not capped at 100.
  EXPECT_EQ(over.LeftPerDay, 0);
  EXPECT_EQ(over.PercentHundredths, 12000);
}

TEST(HistoryCsv, HeaderLinesAndQuoting) {
  // The second name holds both a comma and a quote: the field is wrapped in quotes and the inner
  // quote doubled. A day without traffic still gets its line.
  const std::string csv = HistoryCsv(
      {{"2024-05-01", "eth0", {1234567890123, 42}}, {"2024-05-02", "we,ird\"name", {0, 0}}});
  EXPECT_EQ(csv,
            "date,interface,received_bytes,sent_bytes\n"
            "2024-05-01,eth0,1234567890123,42\n"
            "2024-05-02,\"we,ird\"\"name\",0,0\n");
}

}  // namespace
