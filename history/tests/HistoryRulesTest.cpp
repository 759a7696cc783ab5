// SPDX-License-Identifier: MIT
// The small rules the history shows itself by: decimal units, the
// allowance's announcements, the CSV lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "history/Allowance.h"
#include "history/ByteUnits.h"
#include "history/HistoryCsv.h"

namespace {

struct TBytesCase {
  std::int64_t Bytes;
  const char* Want;
};

std::ostream& operator<<(std::ostream& os, const TBytesCase& c) {
  return os << c.Bytes;
}

class ByteUnits : public testing::TestWithParam<TBytesCase> {};

TEST_P(ByteUnits, DecimalWithThreeDigits) {
  EXPECT_EQ(FormatBytes(GetParam().Bytes), GetParam().Want);
}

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

struct TAnnounceCase {
  const char* Case;
  std::int64_t Limit;
  std::int64_t PeriodStart;
  std::int64_t NotifiedPeriod;
  int NotifiedPercent;
  std::int64_t Used;
  int Want;         // level announced now
  int WantPercent;  // level recorded afterwards
};

std::ostream& operator<<(std::ostream& os, const TAnnounceCase& c) {
  return os << c.Case;
}

class AllowanceAnnouncement : public testing::TestWithParam<TAnnounceCase> {};

TEST_P(AllowanceAnnouncement, OncePerLevelAndPeriod) {
  const TAnnounceCase& c = GetParam();
  TAllowance a{c.Limit, 1, c.NotifiedPeriod, c.NotifiedPercent};
  EXPECT_EQ(AllowanceToAnnounce(a, {c.PeriodStart, c.PeriodStart + 1000}, c.Used), c.Want);
  EXPECT_EQ(a.NotifiedPercent, c.WantPercent);
  EXPECT_EQ(a.NotifiedPeriod, c.PeriodStart);
}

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
                                  INT64_MAX - INT64_MAX / 5, 80, 80}),
    [](const auto& info) { return std::string(info.param.Case); });

TEST(HistoryCsv, HeaderLinesAndQuoting) {
  const std::string csv = HistoryCsv(
      {{"2024-05-01", "eth0", {1234567890123, 42}}, {"2024-05-02", "we,ird\"name", {0, 0}}});
  EXPECT_EQ(csv,
            "date,interface,received_bytes,sent_bytes\n"
            "2024-05-01,eth0,1234567890123,42\n"
            "2024-05-02,\"we,ird\"\"name\",0,0\n");
}

}  // namespace
