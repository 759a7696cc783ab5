// SPDX-License-Identifier: MIT
#include "render/MeterGraphs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "render/Graph.h"
#include "skin/tests/SkinTestSupport.h"

using namespace skintest;
using namespace std::chrono_literals;

namespace {

// A loaded skin and the frame drawn from it.
struct TMeter {
  TMeterSkin Skin;
  TMeterFrame Frame;
};

TBitmap& GraphOf(TMeter& m, int d) {
  return m.Frame.Graph(d);
}
const TBitmap& BarOf(const TMeter& m, int d) {
  return m.Skin.Bar(d);
}
const TSkinRect& RectOf(const TMeter& m, int d) {
  return m.Skin.Section(d).Graph;
}
std::int64_t ScaleOf(const TTrafficSample& s, int d) {
  return d == 0 ? s.FullScaleTotal : d == 1 ? s.FullScaleIn : s.FullScaleOut;
}
const TAutoFullScale& AutoOf(const TTrafficSampler& sampler, int d) {
  return d == 0 ? sampler.AutoTotal() : d == 1 ? sampler.AutoIn() : sampler.AutoOut();
}

void Render(TMeter& m, TMeterRenderer& r, const TTrafficSample& s) {
  r.Render(m.Skin, m.Frame, s.UsageTotal, s.RateTotal, s.UsageIn, s.RateIn, s.UsageOut, s.RateOut);
}
bool Rescale(TGraphScales& scales, TMeter& m, TMeterRenderer& r, const TMaxTransfer& configured,
             const TTrafficSample& s, const TTrafficSampler& sampler) {
  return scales.Rescale(m.Skin, m.Frame, r, configured, s, sampler);
}

// The meter loaded from a skin whose graphs have room above and below their
// bars: the Incoming bar is shorter than its graph, the others taller.
void LoadTestSkin(TMeter& meter) {
  LoadMeterSkin(meter.Skin, meter.Frame,
                MemorySkin(0, {{"Total.Graph_Width", "9"},
                               {"Total.Graph_Height", "7"},
                               {"Incoming.Graph_Width", "11"},
                               {"Incoming.Graph_Height", "14"}}));
}

// Ticks as the window runs them (compose, then draw a graph again where its
// automatic scale moved) against the column-by-column redraw it replaces,
// with one direction automatic and the other two fixed.
class GraphScalesTest : public ::testing::TestWithParam<std::tuple<int, std::uint8_t>> {};

TEST_P(GraphScalesTest, RedrawsWhereTheScaleMovedAsColumnByColumn) {
  // Plain variables: lambdas below take them, and not every compiler lets a
  // lambda take a structured binding.
  const int d = std::get<0>(GetParam());
  const std::uint8_t style = std::get<1>(GetParam());
  TMeter meter;
  LoadTestSkin(meter);
  meter.Frame.FGraphType = style;
  TMeter expect = meter;

  TMaxTransfer configured{1000000, 1000000, 1000000};
  (d == 0 ? configured.Total : d == 1 ? configured.In : configured.Out) = 0;
  TTrafficSampler sampler;
  sampler.SetMaxTransfer(configured.Total, configured.In, configured.Out);
  sampler.SetGraphWindow(RectOf(meter, 0).Width, RectOf(meter, 1).Width, RectOf(meter, 2).Width);

  TMeterRenderer renderer, expectRenderer;
  TGraphScales scales;
  std::int64_t shown = 0;
  // Rates that move the scale up and down (as the highest one scrolls out)
  // and stay put between.
  const std::int64_t inRates[] = {0,    1500, 300,   4200, 800, 2600, 9000, 100, 0,    0,  0,
                                  7000, 20,   50000, 0,    0,   0,    0,    0,   0,    0,  0,
                                  0,    0,    0,     0,    0,   0,    0,    300, 1200, 900};
  constexpr std::size_t kTicks = std::size(inRates);
  std::int64_t in = 0, out = 0;
  int rescales = 0;
  for (std::size_t k = 0; k < kTicks; ++k) {
    in += inRates[k];
    out += inRates[(k + 5) % kTicks] / 2;
    const TTrafficSample s = sampler.Step("eth0", in, out, std::chrono::seconds(k));

    Render(meter, renderer, s);
    const bool redrawn = Rescale(scales, meter, renderer, configured, s, sampler);

    Render(expect, expectRenderer, s);
    const bool moved = ScaleOf(s, d) != shown;
    if (moved) {
      shown = ScaleOf(s, d);
      std::int32_t count = 0;
      AutoOf(sampler, d).ForEachRate([&](std::int64_t) { ++count; });
      for (std::int32_t i = count; i < RectOf(expect, d).Width; ++i)
        DrawGraph(expect.Frame.FBuffer, style, 0, GraphOf(expect, d), BarOf(expect, d),
                  RectOf(expect, d));
      AutoOf(sampler, d).ForEachRate([&](std::int64_t rate) {
        DrawGraph(expect.Frame.FBuffer, style, TrafficUsage(rate, shown) / 100, GraphOf(expect, d),
                  BarOf(expect, d), RectOf(expect, d));
      });
      ++rescales;
    }
    ASSERT_EQ(redrawn, moved) << "tick " << k;
    for (int g = 0; g < 3; ++g) ASSERT_EQ(GraphOf(meter, g), GraphOf(expect, g)) << "tick " << k;
    ASSERT_EQ(meter.Frame.FBuffer, expect.Frame.FBuffer) << "tick " << k;
  }
  EXPECT_GE(rescales, 4);
}

INSTANTIATE_TEST_SUITE_P(Directions, GraphScalesTest,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values<std::uint8_t>(0, 1)),
                         [](const auto& info) {
                           return std::string(kDirections[std::get<0>(info.param)]) +
                                  (std::get<1>(info.param) == 0 ? "Normal" : "Flame");
                         });

// A meter whose three directions sit on rows of their own, each graph 4
// columns by 10 rows over a bar of 12 rows, in bytes per second.
constexpr std::int32_t kGraphW = 4, kGraphH = 10;
TSkinFiles RowsSkin() {
  std::map<std::string, std::string> keys = {{"Window.Width", "64"}, {"Window.Height", "60"}};
  for (int d = 0; d < 3; ++d) {
    const std::string s = std::string(kDirections[d]) + ".";
    const std::string top = std::to_string(20 * d);
    for (const auto& [key, value] :
         std::map<std::string, std::string>{{"Pos_Char_Usage_Left", "0"},
                                            {"Pos_Char_Usage_Top", top},
                                            {"Pos_Char_Value_Left", "12"},
                                            {"Pos_Char_Value_Top", top},
                                            {"Pos_Unit_Left", "30"},
                                            {"Pos_Unit_Top", top},
                                            {"Graph_Left", "40"},
                                            {"Graph_Top", top},
                                            {"Graph_Width", std::to_string(kGraphW)},
                                            {"Graph_Height", std::to_string(kGraphH)},
                                            {"BMP_GraphBar", "tall.bmp"}})
      keys[s + key] = value;
  }
  TSkinFiles files = MemorySkin(0, keys);
  files.Put("tall.bmp", EncodeBmp24(Bar(12)));
  return files;
}

// Column x of a graph H rows high at level y, by the drawing rules: normal
// shows the bar's own rows from the level down, flame the bar's top row at
// the level; every other row keeps the graph colour.
TPixel GraphPixel(std::uint8_t style, std::int32_t level, std::int32_t y, TPixel pen) {
  if (y < level) return pen;
  return BarPixel(style == 0 ? y : y - level);
}

class GraphRulesTest : public ::testing::TestWithParam<std::tuple<int, std::uint8_t>> {};

// One direction follows the traffic (the other two have fixed scales): when
// its scale moves the graph is drawn again from the rates it shows, and a
// reload composes the last sample over emptied graphs without scrolling them.
TEST_P(GraphRulesTest, RescaleAndComposeLastSampleDrawWhatTheRulesSay) {
  const int d = std::get<0>(GetParam());
  const std::uint8_t style = std::get<1>(GetParam());
  const TSkinFiles files = RowsSkin();
  TMeter meter;
  LoadMeterSkin(meter.Skin, meter.Frame, files);
  meter.Frame.FGraphType = style;
  meter.Frame.FUnitBps = false;

  TMaxTransfer configured{1000000, 1000000, 1000000};
  (d == 0 ? configured.Total : d == 1 ? configured.In : configured.Out) = 0;
  TTrafficSampler sampler;
  sampler.SetUnitBits(false);
  sampler.SetMaxTransfer(configured.Total, configured.In, configured.Out);
  sampler.SetGraphWindow(kGraphW, kGraphW, kGraphW);
  TMeterRenderer renderer;
  TGraphScales scales;

  // Bytes a second of the followed direction (Outgoing is driven by the
  // sent counter, the others by the received one). The last rate moves the
  // scale from 1000 to 5000 B/s: 500, 1000, 250 and 4000 B/s are then 10,
  // 20, 5 and 80 %, levels 9, 8, 10 (9.5 goes to the even 10) and 2.
  const std::int64_t rates[] = {0, 500, 1000, 250, 4000};
  const std::int32_t levels[kGraphW] = {9, 8, 10, 2};
  std::int64_t count = 0;
  TTrafficSample s{};
  bool redrawn = false;
  for (std::size_t k = 0; k < std::size(rates); ++k) {
    count += rates[k];
    s = sampler.Step("eth0", d == 2 ? 0 : count, d == 2 ? count : 0, std::chrono::seconds(k));
    Render(meter, renderer, s);
    redrawn = Rescale(scales, meter, renderer, configured, s, sampler);
  }
  ASSERT_EQ(ScaleOf(s, d), 5000);
  EXPECT_TRUE(redrawn);

  const TPixel pen = ColorToPixel(meter.Skin.Section(d).GraphColor);
  const TBitmap& buffer = meter.Frame.FBuffer;
  for (std::int32_t x = 0; x < kGraphW; ++x)
    for (std::int32_t y = 0; y < kGraphH; ++y) {
      const TPixel want = GraphPixel(style, levels[x], y, pen);
      ASSERT_EQ(GraphOf(meter, d).Pixel(x, y), want) << "column " << x << " row " << y;
      ASSERT_EQ(buffer.Pixel(40 + x, 20 * d + y), want) << "column " << x << " row " << y;
    }

  // A reload empties the graphs; the last sample's figures show at once over
  // them, and no graph moves until the next tick.
  LoadMeterSkin(meter.Skin, meter.Frame, files);
  renderer.Reset();
  scales.Reset();
  ComposeLastSample(meter.Skin, meter.Frame, renderer, s);
  for (int g = 0; g < 3; ++g) {
    const TPixel graphPen = ColorToPixel(meter.Skin.Section(g).GraphColor);
    for (std::int32_t x = 0; x < kGraphW; ++x)
      for (std::int32_t y = 0; y < kGraphH; ++y) {
        ASSERT_EQ(GraphOf(meter, g).Pixel(x, y), graphPen) << "graph " << g;
        ASSERT_EQ(buffer.Pixel(40 + x, 20 * g + y), graphPen) << "graph " << g;
      }
    // The usage: 4000 B/s is 80.00 % of the followed direction's 5000, and
    // 0.40 % of 1000000 where the traffic also shows (Total always, and the
    // driven counter's direction); the leading cells keep the background.
    const bool carries = g == 0 || g == (d == 2 ? 2 : 1);
    const int digits[] = {g == d ? 8 : -1, 0, 10, carries && g != d ? 4 : 0, 0};
    for (int cell = 0; cell < 5; ++cell) {
      if (digits[cell] < 0) continue;
      EXPECT_EQ(buffer.Pixel(2 * (cell + 1), 20 * g), GlyphPixel(digits[cell]))
          << "graph " << g << " cell " << cell + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Directions, GraphRulesTest,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values<std::uint8_t>(0, 1)),
                         [](const auto& info) {
                           return std::string(kDirections[std::get<0>(info.param)]) +
                                  (std::get<1>(info.param) == 0 ? "Normal" : "Flame");
                         });

// After a skin load nothing is drawn against a scale yet: the first sample's
// scale draws the graph again even if it equals the last one drawn before.
TEST(GraphScales, ResetDrawsAgainAtTheNextSample) {
  TMeter meter;
  LoadTestSkin(meter);
  TTrafficSampler sampler;
  sampler.SetGraphWindow(9, 11, 5);
  TMeterRenderer renderer;
  TGraphScales scales;
  const TTrafficSample s = sampler.Step("eth0", 0, 0, 0s);
  EXPECT_TRUE(Rescale(scales, meter, renderer, {0, 0, 0}, s, sampler));
  EXPECT_FALSE(Rescale(scales, meter, renderer, {0, 0, 0}, s, sampler));
  scales.Reset();
  EXPECT_TRUE(Rescale(scales, meter, renderer, {0, 0, 0}, s, sampler));
}

// Graphs up to the largest a skin may have, with an automatic scale: loaded,
// then drawn again when the scale moves, to the pixels the drawing rules give
// (column by column, each of them would take seconds to minutes here).
class LargeGraphTest : public ::testing::TestWithParam<std::tuple<std::int32_t, std::uint8_t>> {};

TEST_P(LargeGraphTest, RescaleDrawsEveryColumnFromTheWindow) {
  const std::int32_t side = std::get<0>(GetParam());
  const std::uint8_t style = std::get<1>(GetParam());
  TSkinFiles files = MemorySkin(0, {{"Total.Graph_Width", std::to_string(side)},
                                    {"Total.Graph_Height", std::to_string(side)},
                                    {"Total.BMP_GraphBar", "tall.bmp"}});
  // A bar 3/4 of the graph tall: rows below it keep the graph colour.
  const std::int32_t barH = side / 4 * 3;
  files.Put("tall.bmp", EncodeBmp24(Bar(barH)));
  TMeter meter;
  LoadMeterSkin(meter.Skin, meter.Frame, files);
  meter.Frame.FGraphType = style;
  // Only Total is automatic, so its graph is the last drawn into the frame.
  const TMaxTransfer kTotalOnly{0, 1000000, 1000000};
  TTrafficSampler sampler;
  sampler.SetMaxTransfer(kTotalOnly.Total, kTotalOnly.In, kTotalOnly.Out);
  sampler.SetGraphWindow(side, RectOf(meter, 1).Width, RectOf(meter, 2).Width);
  TMeterRenderer renderer;
  TGraphScales scales;

  // 300 samples, fewer than the columns; the last, the highest, moves the scale.
  std::vector<std::int64_t> rates;
  for (std::int64_t k = 0; k < 299; ++k) rates.push_back(k == 0 ? 0 : (k * 7919) % 50000);
  rates.push_back(61000);
  std::int64_t in = 0;
  TTrafficSample s{};
  for (std::size_t k = 0; k < rates.size(); ++k) {
    in += rates[k];
    s = sampler.Step("eth0", in, 0, std::chrono::seconds(k));
    Render(meter, renderer, s);
    Rescale(scales, meter, renderer, kTotalOnly, s, sampler);
  }
  // Round up to 1, 2 or 5 times a power of ten.
  ASSERT_EQ(s.FullScaleTotal, 100000);

  const TPixel pen = ColorToPixel(meter.Skin.FSectionTotal.GraphColor);
  const auto empty = static_cast<std::int32_t>(side - rates.size());
  for (std::int32_t x = 0; x < side; ++x) {
    const std::int64_t rate = x < empty ? 0 : rates[static_cast<std::size_t>(x - empty)];
    const std::int32_t level = GraphLevel(TrafficUsage(rate, 100000) / 100, side);
    for (std::int32_t y = 0; y < side; ++y) {
      // Normal: the bar's own row; flame: the bar's top row at the level.
      const std::int32_t row = style == 0 ? y : y - level;
      const TPixel want = y >= level && row < barH ? BarPixel(row) : pen;
      if (meter.Frame.FGraphTotal.Pixel(x, y) != want)
        FAIL() << "column " << x << " row " << y << " of " << side;
    }
  }
  // The frame shows the graph where the two overlap.
  const TSkinRect& r = RectOf(meter, 0);
  const TBitmap& buffer = meter.Frame.FBuffer;
  for (std::int32_t y = r.Top; y < buffer.Height(); ++y)
    for (std::int32_t x = r.Left; x < buffer.Width(); ++x)
      ASSERT_EQ(buffer.Pixel(x, y), meter.Frame.FGraphTotal.Pixel(x - r.Left, y - r.Top));
}

INSTANTIATE_TEST_SUITE_P(Sides, LargeGraphTest,
                         ::testing::Combine(::testing::Values(512, 1024, 2048, 4096),
                                            ::testing::Values<std::uint8_t>(0, 1)),
                         [](const auto& info) {
                           return std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) == 0 ? "Normal" : "Flame");
                         });

}  // namespace
