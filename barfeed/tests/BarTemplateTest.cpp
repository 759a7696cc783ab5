// SPDX-License-Identifier: MIT
// --format's templates: each field, one width for every rate from idle to
// 100 Gbit/s and for every byte count up to a month of it, a link down or
// gone, and the templates refused.
#include "barfeed/BarTemplate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TBarFields Sample() {
  TBarFields f;
  f.Down = 1'542'500;  // 12.34 Mbps
  f.Up = 127'500;      // 1.02 Mbps
  f.TodayDown = 1'230'000'000;
  f.TodayUp = 45'600'000;
  f.Month = 98'700'000'000;
  f.Interface = "wlan0";
  return f;
}

struct TFieldCase {
  const char* Template;
  const char* Padded;
  const char* Bare;
};

TEST(BarTemplate, FillsEachField) {
  const TFieldCase cases[] = {
      {"{down}", " 12.34 Mbps", "12.34 Mbps"},
      {"{up}", "  1.02 Mbps", "1.02 Mbps"},
      {"{total}", " 13.36 Mbps", "13.36 Mbps"},
      {"{today}", " 1.28 GB", "1.28 GB"},
      {"{today_down}", " 1.23 GB", "1.23 GB"},
      {"{today_up}", " 45.6 MB", "45.6 MB"},
      {"{month}", " 98.7 GB", "98.7 GB"},
      {"{interface}", "wlan0", "wlan0"},
      {"{state}", "up", "up"},
      {"↓{down} today {today}", "↓ 12.34 Mbps today  1.28 GB", "↓12.34 Mbps today 1.28 GB"},
      {"{{{interface}}}", "{wlan0}", "{wlan0}"},
      {"plain text", "plain text", "plain text"},
  };
  for (const TFieldCase& c : cases) {
    EXPECT_EQ(FillBarTemplate(c.Template, Sample(), true), std::string(c.Padded)) << c.Template;
    EXPECT_EQ(FillBarTemplate(c.Template, Sample(), false), std::string(c.Bare)) << c.Template;
  }
}

// The rates keep the feed's width (11 characters a rate, more with a pinned
// unit) and the byte counts kBarBytesWidth, from nothing up to 100 Gbit/s
// and a month of it.
TEST(BarTemplate, KeepsOneWidthFromIdleTo100Gbits) {
  const std::int64_t rates[] = {0,         999,         1'000,         125'000,
                                1'542'500, 125'000'000, 1'250'000'000, 12'500'000'000};
  const std::int64_t counts[] = {
      0, 999, 1'000, 45'600'000, 1'230'000'000, 98'700'000'000, 12'500'000'000LL * 86'400 * 31};
  for (const bool bits : {true, false})
    for (const TRateUnit unit : {TRateUnit::Auto, TRateUnit::Kilo, TRateUnit::Mega}) {
      std::size_t width = 0;
      for (const std::int64_t rate : rates) {
        TBarFields f = Sample();
        f.Bits = bits;
        f.Unit = unit;
        f.Down = f.Up = rate;
        const std::string text = FillBarTemplate("{down}|{total}", f);
        if (width == 0) width = text.size();
        EXPECT_EQ(text.size(), width) << text;
      }
    }
  for (const std::int64_t count : counts) {
    TBarFields f = Sample();
    f.TodayDown = f.TodayUp = f.Month = count;
    for (const char* field : {"{today_down}", "{month}"})
      EXPECT_EQ(FillBarTemplate(field, f).size(), static_cast<std::size_t>(kBarBytesWidth))
          << field << " " << count;
  }
  // No history yet: a dash in the same width.
  TBarFields none = Sample();
  none.TodayDown.reset();
  none.Month.reset();
  EXPECT_EQ(FillBarTemplate("{today}|{month}", none), "       -|       -");
}

TEST(BarTemplate, TellsALinkDownOrGone) {
  TBarFields f = Sample();
  f.State = TLinkState::Down;
  EXPECT_EQ(FillBarTemplate("{interface} {state}", f), "wlan0 down");
  f.State = TLinkState::Gone;
  EXPECT_EQ(FillBarTemplate("{state}", f), "gone");
  struct TOperCase {
    const char* Text;
    TLinkState State;
  };
  for (const TOperCase c :
       {TOperCase{"up\n", TLinkState::Up}, TOperCase{"down\n", TLinkState::Down},
        TOperCase{"lowerlayerdown", TLinkState::Down}, TOperCase{"notpresent", TLinkState::Down},
        // Loopback and tunnels know no carrier: they are up.
        TOperCase{"unknown\n", TLinkState::Up}, TOperCase{"dormant", TLinkState::Up}})
    EXPECT_EQ(LinkStateFromOperState(c.Text), c.State) << c.Text;
}

TEST(BarTemplate, RefusesWhatItCannotFill) {
  struct TErrorCase {
    const char* Template;
    const char* Error;  // nullptr: good
  };
  const TErrorCase cases[] = {
      {"{down} {up}", nullptr},
      {"{{}}", nullptr},
      {"{speed}", "{speed}"},
      {"{down} {Down}", "{Down}"},
      {"{down", "{down"},
      {"a } b", "}"},
      {"{}", "{}"},
      {"{ down }", "{ down }"},
  };
  for (const TErrorCase& c : cases) {
    const std::optional<std::string> error = BarTemplateError(c.Template);
    if (c.Error == nullptr) {
      EXPECT_FALSE(error.has_value()) << c.Template << ": " << error.value_or("");
      continue;
    }
    ASSERT_TRUE(error.has_value()) << c.Template;
    EXPECT_EQ(*error, c.Error) << c.Template;
    EXPECT_EQ(FillBarTemplate(c.Template, Sample()), "") << c.Template;
  }
}

}  // namespace
