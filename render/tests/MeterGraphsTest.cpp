#include "render/MeterGraphs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "render/Graph.h"
#include "skin/tests/SkinTestSupport.h"

using namespace skintest;
using namespace std::chrono_literals;

namespace {

TBitmap& GraphOf(TMeterSkin& m, int d) {
  TBitmap* graphs[] = {&m.FGraphTotal, &m.FGraphIn, &m.FGraphOut};
  return *graphs[d];
}
const TBitmap& BarOf(const TMeterSkin& m, int d) {
  const TBitmap* bars[] = {&m.FGraphBarTotal, &m.FGraphBarIn, &m.FGraphBarOut};
  return *bars[d];
}
const TSkinRect& RectOf(const TMeterSkin& m, int d) {
  const TSkinRect* rects[] = {&m.FSectionTotal.Graph, &m.FSectionIn.Graph, &m.FSectionOut.Graph};
  return *rects[d];
}
std::int64_t ScaleOf(const TTrafficSample& s, int d) {
  return d == 0 ? s.FullScaleTotal : d == 1 ? s.FullScaleIn : s.FullScaleOut;
}
const TAutoFullScale& AutoOf(const TTrafficSampler& sampler, int d) {
  return d == 0 ? sampler.AutoTotal() : d == 1 ? sampler.AutoIn() : sampler.AutoOut();
}

void Render(TMeterSkin& m, TMeterRenderer& r, const TTrafficSample& s) {
  r.Render(m, s.UsageTotal, s.RateTotal, s.UsageIn, s.RateIn, s.UsageOut, s.RateOut);
}

// The meter loaded from a skin whose graphs have room above and below their
// bars: the Incoming bar is shorter than its graph, the others taller.
void LoadTestSkin(const TTempDir& temp, TMeterSkin& meter) {
  WriteSkin(temp.Path(), 0,
            {{"Total.Graph_Width", "9"},
             {"Total.Graph_Height", "7"},
             {"Incoming.Graph_Width", "11"},
             {"Incoming.Graph_Height", "14"}});
  meter.LoadSkin(temp.Path());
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
  TTempDir temp;
  TMeterSkin meter;
  LoadTestSkin(temp, meter);
  meter.FGraphType = style;
  TMeterSkin expect = meter;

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
    const bool redrawn = scales.Rescale(meter, renderer, configured, s, sampler);

    Render(expect, expectRenderer, s);
    const bool moved = ScaleOf(s, d) != shown;
    if (moved) {
      shown = ScaleOf(s, d);
      std::int32_t count = 0;
      AutoOf(sampler, d).ForEachRate([&](std::int64_t) { ++count; });
      for (std::int32_t i = count; i < RectOf(expect, d).Width; ++i)
        DrawGraph(expect.FBuffer, style, 0, GraphOf(expect, d), BarOf(expect, d),
                  RectOf(expect, d));
      AutoOf(sampler, d).ForEachRate([&](std::int64_t rate) {
        DrawGraph(expect.FBuffer, style, TrafficUsage(rate, shown) / 100, GraphOf(expect, d),
                  BarOf(expect, d), RectOf(expect, d));
      });
      ++rescales;
    }
    ASSERT_EQ(redrawn, moved) << "tick " << k;
    for (int g = 0; g < 3; ++g) ASSERT_EQ(GraphOf(meter, g), GraphOf(expect, g)) << "tick " << k;
    ASSERT_EQ(meter.FBuffer, expect.FBuffer) << "tick " << k;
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

// After a skin load nothing is drawn against a scale yet: the first sample's
// scale draws the graph again even if it equals the last one drawn before.
TEST(GraphScales, ResetDrawsAgainAtTheNextSample) {
  TTempDir temp;
  TMeterSkin meter;
  LoadTestSkin(temp, meter);
  TTrafficSampler sampler;
  sampler.SetGraphWindow(9, 11, 5);
  TMeterRenderer renderer;
  TGraphScales scales;
  const TTrafficSample s = sampler.Step("eth0", 0, 0, 0s);
  EXPECT_TRUE(scales.Rescale(meter, renderer, {0, 0, 0}, s, sampler));
  EXPECT_FALSE(scales.Rescale(meter, renderer, {0, 0, 0}, s, sampler));
  scales.Reset();
  EXPECT_TRUE(scales.Rescale(meter, renderer, {0, 0, 0}, s, sampler));
}

// Graphs up to the largest a skin may have, with an automatic scale: loaded,
// then drawn again when the scale moves, to the pixels the drawing rules give
// (column by column, each of them would take seconds to minutes here).
class LargeGraphTest : public ::testing::TestWithParam<std::tuple<std::int32_t, std::uint8_t>> {};

TEST_P(LargeGraphTest, RescaleDrawsEveryColumnFromTheWindow) {
  const std::int32_t side = std::get<0>(GetParam());
  const std::uint8_t style = std::get<1>(GetParam());
  TTempDir temp;
  WriteSkin(temp.Path(), 0,
            {{"Total.Graph_Width", std::to_string(side)},
             {"Total.Graph_Height", std::to_string(side)},
             {"Total.BMP_GraphBar", "tall.bmp"}});
  // A bar 3/4 of the graph tall: rows below it keep the graph colour.
  const std::int32_t barH = side / 4 * 3;
  WriteBmp(temp.Path() + "/tall.bmp", Bar(barH));
  TMeterSkin meter;
  meter.LoadSkin(temp.Path());
  meter.FGraphType = style;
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
    scales.Rescale(meter, renderer, kTotalOnly, s, sampler);
  }
  // Round up to 1, 2 or 5 times a power of ten.
  ASSERT_EQ(s.FullScaleTotal, 100000);

  const TPixel pen = ColorToPixel(meter.FGraphTotal.PenColor);
  const auto empty = static_cast<std::int32_t>(side - rates.size());
  for (std::int32_t x = 0; x < side; ++x) {
    const std::int64_t rate = x < empty ? 0 : rates[static_cast<std::size_t>(x - empty)];
    const std::int32_t level = GraphLevel(TrafficUsage(rate, 100000) / 100, side);
    for (std::int32_t y = 0; y < side; ++y) {
      // Normal: the bar's own row; flame: the bar's top row at the level.
      const std::int32_t row = style == 0 ? y : y - level;
      const TPixel want = y >= level && row < barH ? BarPixel(row) : pen;
      if (meter.FGraphTotal.Pixel(x, y) != want)
        FAIL() << "column " << x << " row " << y << " of " << side;
    }
  }
  // The frame shows the graph where the two overlap.
  const TSkinRect& r = RectOf(meter, 0);
  for (std::int32_t y = r.Top; y < meter.FBuffer.Height(); ++y)
    for (std::int32_t x = r.Left; x < meter.FBuffer.Width(); ++x)
      ASSERT_EQ(meter.FBuffer.Pixel(x, y), meter.FGraphTotal.Pixel(x - r.Left, y - r.Top));
}

INSTANTIATE_TEST_SUITE_P(Sides, LargeGraphTest,
                         ::testing::Combine(::testing::Values(512, 1024, 2048, 4096),
                                            ::testing::Values<std::uint8_t>(0, 1)),
                         [](const auto& info) {
                           return std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) == 0 ? "Normal" : "Flame");
                         });

}  // namespace
