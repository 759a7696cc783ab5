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
  for (const bool bits : {true, false}) {
    const qsizetype width = Width(BarRatesText(0, 0, bits));
    EXPECT_EQ(width, 2 + kBarRateWidth + 3 + kBarRateWidth);
    for (const std::int64_t in : rates)
      for (const std::int64_t out : {std::int64_t{0}, in, std::int64_t{12'500'000'000}}) {
        SCOPED_TRACE(std::to_string(in) + " " + std::to_string(out) + (bits ? " bits" : " bytes"));
        EXPECT_EQ(Width(BarRatesText(in, out, bits)), width);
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
  const TCase cases[] = {
      {0, 0, true, "↓   0.00 Kbps ↑   0.00 Kbps", "↓ 0.00 Kbps ↑ 0.00 Kbps"},
      {1'542'500, 127'500, true, "↓  12.34 Mbps ↑   1.02 Mbps", "↓ 12.34 Mbps ↑ 1.02 Mbps"},
      {12'500'000'000, 0, true, "↓ 100.00 Gbps ↑   0.00 Kbps", "↓ 100.00 Gbps ↑ 0.00 Kbps"},
      {1'540'000, 2'500'000'000, false, "↓   1.54 MB/s ↑   2.50 GB/s", "↓ 1.54 MB/s ↑ 2.50 GB/s"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(BarRatesText(c.In, c.Out, c.Bits), c.Text);
    EXPECT_EQ(BarShortText(c.In, c.Out, c.Bits), c.Short);
  }
}

TEST(BarFormat, PercentageIsTheUsageRoundedWithinZeroToHundred) {
  const std::pair<std::int64_t, int> cases[] = {
      {-5, 0}, {0, 0}, {49, 0}, {50, 1}, {1234, 12}, {9950, 100}, {10000, 100}, {250000, 100}};
  for (const auto& [usage, percent] : cases) EXPECT_EQ(BarPercentage(usage), percent) << usage;
}

TBarUpdate Sample() {
  TBarUpdate u;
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
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
  const QJsonObject o = doc.object();
  EXPECT_EQ(o.keys(), (QStringList{"class", "percentage", "text", "tooltip"}));
  EXPECT_EQ(o["text"].toString().toStdString(), Sample().Text);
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
  std::string stream = I3barHeader(10, 12);
  const std::size_t headerEnd = stream.find('\n');
  QJsonParseError error{};
  const QJsonObject header =
      QJsonDocument::fromJson(QByteArray::fromStdString(stream.substr(0, headerEnd)), &error)
          .object();
  ASSERT_EQ(error.error, QJsonParseError::NoError);
  EXPECT_EQ(header["version"].toInt(), 1);
  EXPECT_EQ(header["stop_signal"].toInt(), 10);
  EXPECT_EQ(header["cont_signal"].toInt(), 12);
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

TEST(BarFormat, FormatsAreKnownByTheirWordsOnly) {
  EXPECT_EQ(ParseBarFormat("waybar"), TBarFormat::Waybar);
  EXPECT_EQ(ParseBarFormat("i3bar"), TBarFormat::I3bar);
  EXPECT_EQ(ParseBarFormat("plain"), TBarFormat::Plain);
  for (const char* word : {"", "Waybar", "json", "i3"}) EXPECT_FALSE(ParseBarFormat(word)) << word;
}

}  // namespace
