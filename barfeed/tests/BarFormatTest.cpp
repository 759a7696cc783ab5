// SPDX-License-Identifier: MIT
#include "barfeed/BarFormat.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <string>

namespace {

// Characters, not bytes: the arrows take three bytes each.
qsizetype Width(const std::string& text) {
  return QString::fromStdString(text).size();
}

TEST(BarFormat, TheTextKeepsOneWidthFromIdleTo100Gbits) {
  // Bytes per second: idle, a trickle, each unit's first and last value,
  // 100 Gbit/s (12.5 GB/s) and beyond it.
  const std::int64_t rates[] = {0,
                                1,
                                62,
                                124,
                                999,
                                1'000,
                                124'999,
                                125'000,
                                999'999,
                                1'000'000,
                                124'999'999,
                                125'000'000,
                                999'999'999,
                                1'000'000'000,
                                12'500'000'000,
                                124'999'999'999};
  // Each rate's field: the auto unit's up to 999.99 G; a pinned unit's as
  // wide as its 100 Gbit/s (12.5 GB/s), "100000000.00 Kbps" and so on.
  struct TField {
    TRateUnit Unit;
    bool Bits;
    qsizetype Width;
    std::int64_t Top;  // the highest rate that keeps it
  };
  // The Auto widths equal kBarRateWidth, the length of "999.99 Gbps". The pinned ones count the
  // text of 12.5 GB/s: Giga in bytes is "12.50 GB/s", 10 characters.
  const TField fields[] = {
      {TRateUnit::Auto, true, 11, 124'999'999'999}, {TRateUnit::Auto, false, 11, 124'999'999'999},
      {TRateUnit::Kilo, true, 17, 12'500'000'000},  {TRateUnit::Kilo, false, 16, 12'500'000'000},
      {TRateUnit::Mega, true, 14, 12'500'000'000},  {TRateUnit::Mega, false, 13, 12'500'000'000},
      {TRateUnit::Giga, true, 11, 12'500'000'000},  {TRateUnit::Giga, false, 10, 12'500'000'000},
  };
  for (const TField& f : fields) {
    // The first arrow and its space take 2, the space, arrow and space between the rates take 3:
    // Auto gives 2 + 11 + 3 + 11 = 27.
    const qsizetype width = 2 + f.Width + 3 + f.Width;
    EXPECT_EQ(BarRateWidth(f.Bits, f.Unit), f.Width);
    for (const std::int64_t in : rates) {
      // Above Top a pinned field may grow: 124,999,999,999 B/s as Mega in bytes is "124999.99
      // MB/s", 14 characters against 13.
      if (in > f.Top) continue;
      // An idle, an equal and a highest opposite rate, so a width that leaned on the other
      // direction would show.
      for (const std::int64_t out : {std::int64_t{0}, in, f.Top}) {
        SCOPED_TRACE(std::to_string(in) + " " + std::to_string(out) +
                     (f.Bits ? " bits " : " bytes ") + std::to_string(static_cast<int>(f.Unit)));
        EXPECT_EQ(Width(BarRatesText(in, out, f.Bits, f.Unit)), width);
      }
    }
  }
}

TEST(BarFormat, TheTextReadsInTheMetersUnits) {
  struct TCase {
    std::int64_t In, Out;
    bool Bits;
    const char* Text;
    const char* Short;
  };
  // 1,542,500 B/s times 8 is 12.34 Mbit/s, and 127,500 B/s is 1.02. In bytes nothing is
  // multiplied, so 1,540,000 reads 1.54 MB/s. In auto each direction picks its own unit.
  const TCase cases[] = {
      {0, 0, true, "↓   0.00 Kbps ↑   0.00 Kbps", "↓ 0.00 Kbps ↑ 0.00 Kbps"},
      {1'542'500, 127'500, true, "↓  12.34 Mbps ↑   1.02 Mbps", "↓ 12.34 Mbps ↑ 1.02 Mbps"},
      {12'500'000'000, 0, true, "↓ 100.00 Gbps ↑   0.00 Kbps", "↓ 100.00 Gbps ↑ 0.00 Kbps"},
      {1'540'000, 2'500'000'000, false, "↓   1.54 MB/s ↑   2.50 GB/s", "↓ 1.54 MB/s ↑ 2.50 GB/s"},
  };
  for (const TCase& c : cases) {
    // The unit is left out here, so these calls also cover the Auto default.
    EXPECT_EQ(BarRatesText(c.In, c.Out, c.Bits), c.Text);
    EXPECT_EQ(BarShortText(c.In, c.Out, c.Bits), c.Short);
  }
}

TEST(BarFormat, APinnedUnitKeepsItsPrefixAndDecimals) {
  // A pinned unit does not step down for small rates: 62 B/s is 496 bit/s, 0.49 Kbps as Kilo but
  // 0.00 Mbps as Mega. The padding follows the unit: "0.00 Mbps" is 9 characters in a field of 14,
  // so five spaces fill it.
  struct TCase {
    std::int64_t In, Out;
    bool Bits;
    TRateUnit Unit;
    const char* Text;
    const char* Short;
  };
  // 1,542,500 B/s is 12,340,000 bit/s; 124,999 B/s is 999,992 bit/s, which
  // truncates to 0.99 Mbps; 12.5 GB/s is 100 Gbit/s.
  const TCase cases[] = {
      {0, 0, true, TRateUnit::Mega, "↓      0.00 Mbps ↑      0.00 Mbps", "↓ 0.00 Mbps ↑ 0.00 Mbps"},
      {1'542'500, 124'999, true, TRateUnit::Mega, "↓     12.34 Mbps ↑      0.99 Mbps",
       "↓ 12.34 Mbps ↑ 0.99 Mbps"},
      {12'500'000'000, 62, true, TRateUnit::Mega, "↓ 100000.00 Mbps ↑      0.00 Mbps",
       "↓ 100000.00 Mbps ↑ 0.00 Mbps"},
      {12'500'000'000, 62, true, TRateUnit::Kilo, "↓ 100000000.00 Kbps ↑         0.49 Kbps",
       "↓ 100000000.00 Kbps ↑ 0.49 Kbps"},
      {1'542'500, 12'500'000'000, true, TRateUnit::Giga, "↓   0.01 Gbps ↑ 100.00 Gbps",
       "↓ 0.01 Gbps ↑ 100.00 Gbps"},
      {1'540'000, 12'500'000'000, false, TRateUnit::Kilo, "↓     1540.00 KB/s ↑ 12500000.00 KB/s",
       "↓ 1540.00 KB/s ↑ 12500000.00 KB/s"},
      {1'540'000, 2'500'000'000, false, TRateUnit::Mega, "↓     1.54 MB/s ↑  2500.00 MB/s",
       "↓ 1.54 MB/s ↑ 2500.00 MB/s"},
      {1'540'000, 2'500'000'000, false, TRateUnit::Giga, "↓  0.00 GB/s ↑  2.50 GB/s",
       "↓ 0.00 GB/s ↑ 2.50 GB/s"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(BarRatesText(c.In, c.Out, c.Bits, c.Unit), c.Text);
    EXPECT_EQ(BarShortText(c.In, c.Out, c.Bits, c.Unit), c.Short);
  }
}

TEST(BarFormat, PercentageIsTheUsageRoundedWithinZeroToHundred) {
  // 49 and 50 straddle the first rounding step, 1234 gives 1284 / 100 = 12, and 9950 reaches 100
  // by rounding, below the cut at 10000. -5 and 250000 check the two limits.
  const std::pair<std::int64_t, int> cases[] = {
      {-5, 0}, {0, 0}, {49, 0}, {50, 1}, {1234, 12}, {9950, 100}, {10000, 100}, {250000, 100}};
  for (const auto& [usage, percent] : cases) EXPECT_EQ(BarPercentage(usage), percent) << usage;
}

TBarUpdate Sample() {
  TBarUpdate u;
  // Reads 12.34 Mbps in and 0.00 Kbps out. It holds no &, < or >, so WaybarLine's markup step
  // leaves it unchanged and the decoded text can be compared with it directly.
  u.Text = BarRatesText(1'542'500, 0, true);
  u.ShortText = BarShortText(1'542'500, 0, true);
  // Everything JSON must escape: quotes, backslashes, line breaks, controls.
  u.Tooltip = "eth\"0\\ ↓\n今日\t\x01";
  u.Classes = {"in", "warning"};
  u.Percentage = 12;
  u.Instance = "eth\"0";
  return u;
}

TEST(BarFormat, AWaybarLineIsOneJsonObjectWithTheFourKeys) {
  const std::string line = WaybarLine(Sample());
  ASSERT_EQ(line.back(), '\n');
  // The first newline is also the last character: the tooltip's own line break must have been
  // escaped, or a reader taking one object per line would get a broken one.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
  const QJsonObject o = doc.object();
  // QJsonObject lists its keys sorted, not in the order WaybarLine writes them; comparing the
  // exact list also rules out a fifth key.
  EXPECT_EQ(o.keys(), (QStringList{"class", "percentage", "text", "tooltip"}));
  EXPECT_EQ(o["text"].toString().toStdString(), Sample().Text);
  // Decoding gives back the quote, backslash, line break, tab and control byte, so the escapes are
  // right whatever their spelling.
  EXPECT_EQ(o["tooltip"].toString().toStdString(), Sample().Tooltip);
  EXPECT_EQ(o["class"].toArray(), (QJsonArray{"in", "warning"}));
  EXPECT_EQ(o["percentage"].toInt(-1), 12);
}

TEST(BarFormat, WaybarGetsMarkupThatShowsANameAsItIs) {
  TBarUpdate u = Sample();
  u.Tooltip = "a&b<c>d ↓";
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(WaybarLine(u))).object();
  EXPECT_EQ(o["tooltip"].toString(), QString::fromUtf8("a&amp;b&lt;c&gt;d ↓"));
  // i3bar's blocks are plain text (no markup asked for): as they are.
  u.Instance = "a&b";
  const QJsonArray blocks =
      QJsonDocument::fromJson(QByteArray::fromStdString(I3barUpdate(u, true))).array();
  EXPECT_EQ(blocks[0].toObject()["instance"].toString(), QStringLiteral("a&b"));
}

TEST(BarFormat, TheI3barStreamIsTheHeaderThenAnEndlessArray) {
  // Two different numbers, so a swap of the stop and continue signals would fail below.
  std::string stream = I3barHeader(19, 18);
  // The header is one object on the first line; the "[" after it begins the endless array, which
  // is parsed apart from it.
  const std::size_t headerEnd = stream.find('\n');
  QJsonParseError error{};
  const QJsonObject header =
      QJsonDocument::fromJson(QByteArray::fromStdString(stream.substr(0, headerEnd)), &error)
          .object();
  ASSERT_EQ(error.error, QJsonParseError::NoError);
  EXPECT_EQ(header["version"].toInt(), 1);
  EXPECT_EQ(header["stop_signal"].toInt(), 19);
  EXPECT_EQ(header["cont_signal"].toInt(), 18);
  EXPECT_EQ(header["click_events"], QJsonValue(false));
  for (int i = 0; i < 3; ++i) {
    stream += I3barUpdate(Sample(), i == 0);
    // What was written so far, closed, is one array of updates.
    const std::string body = stream.substr(headerEnd + 1) + "]";
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << body;
    ASSERT_EQ(doc.array().size(), i + 1);
    const QJsonArray blocks = doc.array().last().toArray();
    ASSERT_EQ(blocks.size(), 1);
    const QJsonObject block = blocks[0].toObject();
    EXPECT_EQ(block["name"].toString(), "zindrel");
    EXPECT_EQ(block["instance"].toString(), "eth\"0");
    EXPECT_EQ(block["full_text"].toString().toStdString(), Sample().Text);
    EXPECT_EQ(block["short_text"].toString().toStdString(), Sample().ShortText);
  }
}

TEST(BarFormat, FormatsAndUnitsAreKnownByTheirWordsOnly) {
  // An empty optional compares unequal to a value, so a refused word fails the check here without
  // being dereferenced.
  EXPECT_EQ(ParseBarFormat("waybar"), TBarFormat::Waybar);
  EXPECT_EQ(ParseBarFormat("i3bar"), TBarFormat::I3bar);
  EXPECT_EQ(ParseBarFormat("plain"), TBarFormat::Plain);
  // Format words are matched whole and in exact case: "Waybar" and "i3" are refused.
  for (const char* word : {"", "Waybar", "json", "i3"}) EXPECT_FALSE(ParseBarFormat(word)) << word;
  EXPECT_EQ(ParseBarUnit("auto"), TRateUnit::Auto);
  for (const char* word : {"k", "K"}) EXPECT_EQ(ParseBarUnit(word), TRateUnit::Kilo) << word;
  for (const char* word : {"M", "m"}) EXPECT_EQ(ParseBarUnit(word), TRateUnit::Mega) << word;
  for (const char* word : {"G", "g"}) EXPECT_EQ(ParseBarUnit(word), TRateUnit::Giga) << word;
  // Upper and lower case are both taken for the single letters alone: "Auto" is refused, as are
  // longer words that begin with a valid letter.
  for (const char* word : {"", "Auto", "T", "Mbps", "MB", "kilo", "1"})
    EXPECT_FALSE(ParseBarUnit(word)) << word;
}

}  // namespace
