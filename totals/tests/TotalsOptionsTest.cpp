// SPDX-License-Identifier: MIT
// The command line of --totals: what it takes and what it refuses.
#include "totals/TotalsOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TWhy = TTotalsRefusal::TWhy;
using TRows = TTotalsOptions::TRows;
using TFormat = TTotalsOptions::TFormat;

// The same o and r go through every call on purpose: after --csv a line without a format gives
// Table again, and Apps is false again after a call that set it. So each parse starts from the
// defaults and not from what the last one left.
TEST(TotalsOptions, TakesBothSpellingsAndTotalsAnywhere) {
  TTotalsOptions o;
  TTotalsRefusal r;
  ASSERT_TRUE(ParseTotalsOptions({"zindrel", "--json", "--totals", "--days=7", "--interface",
                                  "wlan0", "--config=/tmp/a b.ini", "--check-allowance"},
                                 o, r));
  EXPECT_EQ(o.Format, TFormat::Json);
  // One option sets two fields: --days=7 chooses the kind of rows and gives their count.
  EXPECT_EQ(o.Rows, TRows::Days);
  EXPECT_EQ(o.Count, 7);
  EXPECT_EQ(o.Interface, "wlan0");
  EXPECT_EQ(o.ConfigFile, "/tmp/a b.ini");
  EXPECT_TRUE(o.CheckAllowance);
  ASSERT_TRUE(ParseTotalsOptions({"zindrel-totals", "--csv", "--days", "3", "--days", "4"}, o, r));
  EXPECT_EQ(o.Format, TFormat::Csv);
  EXPECT_EQ(o.Count, 4) << "the last of one kind counts";
  ASSERT_TRUE(ParseTotalsOptions({"zindrel-totals", "--hours", "8784"}, o, r));
  EXPECT_EQ(o.Format, TFormat::Table);
  ASSERT_TRUE(ParseTotalsOptions({"zindrel", "--apps", "--openmetrics", "--interface=eth0"}, o, r));
  EXPECT_EQ(o.Format, TFormat::OpenMetrics);
  EXPECT_TRUE(o.Apps);
  ASSERT_TRUE(ParseTotalsOptions({"zindrel", "--prometheus", "--check-allowance"}, o, r));
  EXPECT_EQ(o.Format, TFormat::Prometheus);
  EXPECT_FALSE(o.Apps);
}

// The first argument is the program's name and is skipped. A flag that takes no value is refused
// whole, so "--json=yes" is reported as written, while an unknown "--bogus=1" is reported by its
// name only.
TEST(TotalsOptions, RefusesWithWhatWasWrong) {
  const struct {
    std::vector<std::string> Arguments;
    TWhy Why;
    // Empty where the reason alone says what was wrong. For two options that exclude each other it
    // is one of them, not always the first: --prometheus with --openmetrics reports the second.
    const char* Arg;
  } cases[] = {
      {{"z", "--bogus"}, TWhy::UnknownOption, "--bogus"},
      {{"z", "--bogus=1"}, TWhy::UnknownOption, "--bogus"},
      {{"z", "--json=yes"}, TWhy::UnknownOption, "--json=yes"},
      {{"z", "-x"}, TWhy::UnknownOption, "-x"},
      {{"z", "--interface"}, TWhy::MissingValue, "--interface"},
      {{"z", "--interface="}, TWhy::EmptyValue, "--interface"},
      {{"z", "--days", "0"}, TWhy::BadCount, "--days"},
      {{"z", "--days", "3661"}, TWhy::BadCount, "--days"},
      {{"z", "--months", "-1"}, TWhy::BadCount, "--months"},
      {{"z", "--hours", "2h"}, TWhy::BadCount, "--hours"},
      {{"z", "eth0"}, TWhy::Extra, "eth0"},
      {{"z", "--json", "--csv"}, TWhy::Together, "--json"},
      {{"z", "--prometheus", "--openmetrics"}, TWhy::Together, "--openmetrics"},
      {{"z", "--openmetrics", "--days", "2"}, TWhy::Together, "--openmetrics"},
      {{"z", "--apps"}, TWhy::AppsAlone, "--apps"},
      {{"z", "--json", "--apps"}, TWhy::AppsAlone, "--apps"},
      {{"z", "--openmetrics=1"}, TWhy::UnknownOption, "--openmetrics=1"},
      {{"z", "--days", "2", "--hours", "3"}, TWhy::TwoRowKinds, ""},
      {{"z", "--csv", "--months", "2"}, TWhy::CsvRows, ""},
      // A ':' name this version does not know is a typo, not the default route.
      {{"z", "--interface", ":bogus"}, TWhy::UnknownName, "--interface"},
      {{"z", "--interface=:"}, TWhy::UnknownName, "--interface"},
  };
  for (const auto& c : cases) {
    // New for each case, so a reason left by the case before cannot satisfy the checks.
    TTotalsOptions o;
    TTotalsRefusal r;
    // The last argument labels a failure, as these cases have no names.
    EXPECT_FALSE(ParseTotalsOptions(c.Arguments, o, r)) << c.Arguments.back();
    EXPECT_EQ(r.Why, c.Why) << c.Arguments.back();
    EXPECT_EQ(r.Arg, c.Arg) << c.Arguments.back();
  }
}

}  // namespace
