// SPDX-License-Identifier: MIT
#include "render/Graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "skin/tests/SkinTestSupport.h"

using namespace skintest;

namespace {

constexpr TColor kGraphColor = 0x00FF00;
constexpr int kG = -1;  // a row in the graph colour

TBitmap NewGraph(std::int32_t w, std::int32_t h) {
  TBitmap g(w, h);
  g.PenColor = kGraphColor;
  g.BrushColor = kGraphColor;
  g.FillRect(0, 0, w, h);
  return g;
}

// Column x of the graph as bar rows, kG for the graph colour, -2 otherwise.
std::vector<int> Column(const TBitmap& g, std::int32_t x) {
  std::vector<int> rows;
  for (std::int32_t y = 0; y < g.Height(); ++y) {
    const TPixel p = g.Pixel(x, y);
    if (p == ColorToPixel(kGraphColor)) {
      rows.push_back(kG);
    } else if (p >= BarPixel(0) && p < BarPixel(1000)) {
      rows.push_back(static_cast<int>(p - BarPixel(0)));
    } else {
      rows.push_back(-2);
    }
  }
  return rows;
}

// rows [first, first + count) of the bar, then graph colour, within h rows,
// starting at graph row y.
std::vector<int> Rows(int h, int y, int firstBarRow, int count) {
  std::vector<int> rows(h, kG);
  for (int i = 0; i < count; ++i)
    if (y + i >= 0 && y + i < h) rows[y + i] = firstBarRow + i;
  return rows;
}

TEST(GraphLevel, RoundsToNearestWithTiesToEven) {
  struct {
    std::int64_t P;
    std::int32_t H, Y;
  } cases[] = {
      {0, 10, 10},
      {100, 10, 0},
      {150, 20, -10},
      {50, 20, 10},
      {25, 10, 8},    // 7.5 goes to the even 8
      {35, 10, 6},    // 6.5 goes to the even 6
      {5, 10, 10},    // 9.5 goes to the even 10
      {15, 10, 8},    // 8.5 goes to the even 8
      {33, 7, 5},     // 4.69 to 5
      {-50, 10, 15},  // below zero lies below the graph
      {std::numeric_limits<std::int64_t>::max(), 4096, -(1 << 30)},
      {std::numeric_limits<std::int64_t>::min(), 4096, 1 << 30},
  };
  for (const auto& c : cases) EXPECT_EQ(GraphLevel(c.P, c.H), c.Y) << c.P << " of " << c.H;
}

struct TGraphCase {
  const char* Name;
  std::uint8_t Type;
  std::int32_t H;
  std::int32_t BarH;
  std::int64_t P;
  std::vector<int> NewColumn;
};

class DrawGraphTest : public ::testing::TestWithParam<TGraphCase> {};

TEST_P(DrawGraphTest, NewColumnShowsTheBarUpToTheLevel) {
  const TGraphCase& c = GetParam();
  constexpr std::int32_t kW = 4;
  TBitmap graph = NewGraph(kW, c.H);
  TBitmap buffer(10, c.H + 4);
  // A bar two columns wide: only its first column may ever show.
  TBitmap bar = Bar(c.BarH, 2);
  for (std::int32_t y = 0; y < c.BarH; ++y) bar.SetPixel(1, y, 0xFFFF00FFu);
  DrawGraph(buffer, c.Type, c.P, graph, bar, TSkinRect{3, 2, kW, c.H});
  EXPECT_EQ(Column(graph, kW - 1), c.NewColumn);
  for (std::int32_t x = 0; x < kW - 1; ++x) EXPECT_EQ(Column(graph, x), Rows(c.H, 0, 0, 0));
  // The graph lands at (Left, Top) of the frame, and nowhere else.
  for (std::int32_t y = 0; y < buffer.Height(); ++y) {
    for (std::int32_t x = 0; x < buffer.Width(); ++x) {
      const bool inside = x >= 3 && x < 3 + kW && y >= 2 && y < 2 + c.H;
      EXPECT_EQ(buffer.Pixel(x, y), inside ? graph.Pixel(x - 3, y - 2) : 0xFF000000u)
          << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawGraphTest,
    ::testing::Values(TGraphCase{"NormalZero", 0, 10, 10, 0, Rows(10, 0, 0, 0)},
                      TGraphCase{"FlameZero", 1, 10, 10, 0, Rows(10, 0, 0, 0)},
                      TGraphCase{"NormalFull", 0, 10, 10, 100, Rows(10, 0, 0, 10)},
                      TGraphCase{"FlameFull", 1, 10, 10, 100, Rows(10, 0, 0, 10)},
                      TGraphCase{"NormalOver", 0, 20, 30, 150, Rows(20, 0, 0, 20)},
                      TGraphCase{"FlameOver", 1, 20, 30, 150, Rows(20, 0, 10, 20)},
                      TGraphCase{"NormalTieUp", 0, 10, 10, 25, Rows(10, 8, 8, 2)},
                      TGraphCase{"FlameTieUp", 1, 10, 10, 25, Rows(10, 8, 0, 2)},
                      TGraphCase{"NormalTieDown", 0, 10, 10, 35, Rows(10, 6, 6, 4)},
                      TGraphCase{"FlameTieDown", 1, 10, 10, 35, Rows(10, 6, 0, 4)},
                      TGraphCase{"NormalHalf", 0, 20, 20, 50, Rows(20, 10, 10, 10)},
                      TGraphCase{"FlameHalf", 1, 20, 20, 50, Rows(20, 10, 0, 10)},
                      TGraphCase{"NoBarStyle", 2, 10, 10, 100, Rows(10, 0, 0, 0)},
                      TGraphCase{"NoBarStyle255", 255, 10, 10, 100, Rows(10, 0, 0, 0)},
                      TGraphCase{"NegativePercent", 0, 10, 10, -30, Rows(10, 0, 0, 0)},
                      // A bar shorter than the graph: rows below its bottom keep the
                      // graph colour in both styles.
                      TGraphCase{"NormalShortBarFull", 0, 10, 4, 100, Rows(10, 0, 0, 4)},
                      TGraphCase{"FlameShortBarFull", 1, 10, 4, 100, Rows(10, 0, 0, 4)},
                      TGraphCase{"NormalShortBarHalf", 0, 10, 4, 50, Rows(10, 0, 0, 0)},
                      TGraphCase{"FlameShortBarHalf", 1, 10, 4, 50, Rows(10, 5, 0, 4)},
                      TGraphCase{"FlameFarAbove", 1, 10, 10, 1000000, Rows(10, 0, 0, 0)}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DrawGraph, KeepsTheLastWidthSamplesNewestAtTheRight) {
  constexpr std::int32_t kW = 3, kH = 10;
  TBitmap graph = NewGraph(kW, kH);
  const TBitmap bar = Bar(kH);
  TBitmap buffer(kW, kH);
  const std::int64_t samples[] = {100, 50, 20, 70};
  const std::vector<int> columns[] = {Rows(kH, 0, 0, 10), Rows(kH, 5, 5, 5), Rows(kH, 8, 8, 2),
                                      Rows(kH, 3, 3, 7)};
  for (int i = 0; i < 4; ++i) {
    DrawGraph(buffer, 0, samples[i], graph, bar, TSkinRect{0, 0, kW, kH});
    for (int x = 0; x < kW; ++x) {
      const int sample = i - (kW - 1 - x);
      EXPECT_EQ(Column(graph, x), sample < 0 ? Rows(kH, 0, 0, 0) : columns[sample])
          << "after sample " << i << ", column " << x;
    }
  }
}

TEST(DrawGraph, StyleChangeDoesNotClearOlderColumns) {
  TBitmap graph = NewGraph(2, 10);
  const TBitmap bar = Bar(10);
  TBitmap buffer(2, 10);
  DrawGraph(buffer, 0, 50, graph, bar, TSkinRect{0, 0, 2, 10});
  DrawGraph(buffer, 1, 50, graph, bar, TSkinRect{0, 0, 2, 10});
  EXPECT_EQ(Column(graph, 0), Rows(10, 5, 5, 5));
  EXPECT_EQ(Column(graph, 1), Rows(10, 5, 0, 5));
}

TEST(DrawGraph, EmptyGraphDrawsNothing) {
  TBitmap graph;
  TBitmap buffer(4, 4);
  const TBitmap before = buffer;
  DrawGraph(buffer, 0, 100, graph, Bar(4), TSkinRect{0, 0, 0, 0});
  DrawGraph(buffer, 1, 100, graph, Bar(4), TSkinRect{0, 0, -3, -3});
  EXPECT_EQ(buffer, before);
}

// One DrawGraph per column, as the graph was drawn again before: the
// reference the one-pass redraw must match pixel for pixel.
void RedrawColumnByColumn(TBitmap& buffer, std::uint8_t type, const std::vector<std::int64_t>& p,
                          TBitmap& graph, const TBitmap& bar, const TSkinRect& rect) {
  for (std::int64_t i = static_cast<std::int64_t>(p.size()); i < rect.Width; ++i)
    DrawGraph(buffer, type, 0, graph, bar, rect);
  for (const std::int64_t percent : p) DrawGraph(buffer, type, percent, graph, bar, rect);
}

struct TRedrawCase {
  const char* Name;
  std::int32_t W, H;
  std::int32_t BarW, BarH;
  std::vector<std::int64_t> Percents;
};

class RedrawGraphTest : public ::testing::TestWithParam<std::tuple<TRedrawCase, std::uint8_t>> {};

// Over a graph left dirty by earlier samples, and a frame with guard pixels
// around the graph's place, in every style.
TEST_P(RedrawGraphTest, MatchesTheColumnByColumnRedraw) {
  const auto& [c, type] = GetParam();
  const TSkinRect rect{2, 1, c.W, c.H};
  TBitmap graph = NewGraph(std::max(c.W, 0), std::max(c.H, 0));
  TBitmap bar = Bar(c.BarH, c.BarW);
  for (std::int32_t y = 0; y < c.BarH && c.BarW > 1; ++y) bar.SetPixel(1, y, 0xFFFF00FFu);
  TBitmap buffer = Solid(std::max(c.W, 0) + 5, std::max(c.H, 0) + 3, 0xFF0000EEu);
  for (const std::int64_t p : {100, 30, 0, 70, 100}) DrawGraph(buffer, 1, p, graph, bar, rect);

  TBitmap expectGraph = graph;
  TBitmap expectBuffer = buffer;
  RedrawColumnByColumn(expectBuffer, type, c.Percents, expectGraph, bar, rect);
  RedrawGraph(buffer, type, c.Percents, graph, bar, rect);
  EXPECT_EQ(graph, expectGraph);
  EXPECT_EQ(buffer, expectBuffer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedrawGraphTest,
    ::testing::Combine(
        ::testing::Values(
            TRedrawCase{"FewerSamplesThanColumns", 9, 10, 1, 10, {100, 50, 25, 35, 0}},
            TRedrawCase{"AsManyAsColumns", 4, 10, 2, 10, {5, 15, 95, 100}},
            // The first samples have scrolled out.
            TRedrawCase{"MoreThanColumns", 3, 10, 1, 10, {100, 100, 20, 70, 40}},
            TRedrawCase{"NoSamples", 5, 6, 1, 6, {}},
            // Levels above and below the graph, and beyond any graph.
            TRedrawCase{"OutOfRange",
                        6,
                        20,
                        1,
                        30,
                        {150, -30, 1000000, -1000000, std::numeric_limits<std::int64_t>::max(),
                         std::numeric_limits<std::int64_t>::min()}},
            // Rows past a short bar's bottom keep the graph colour.
            TRedrawCase{"ShortBar", 7, 10, 1, 4, {100, 50, 80, 20, 60, 100, 10}},
            TRedrawCase{"TallBar", 5, 8, 1, 30, {100, 50, 200, 0, 90}},
            TRedrawCase{"NoBarPicture", 5, 8, 0, 0, {100, 50}},
            TRedrawCase{"OneByOne", 1, 1, 1, 1, {100, 49, 51}},
            // Nothing to draw in: only the frame gets the graph, once a sample is there.
            TRedrawCase{"ZeroWidth", 0, 5, 1, 5, {100}},
            TRedrawCase{"ZeroHeight", 5, 0, 1, 5, {100, 20}}),
        ::testing::Values<std::uint8_t>(0, 1, 2)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).Name) + "_Style" +
             std::to_string(std::get<1>(info.param));
    });

// A graph whose bitmap is not its rectangle's size (no skin load makes one)
// still matches, by the slow road.
TEST(RedrawGraph, GraphNotOfItsRectanglesSizeStillMatches) {
  const TSkinRect rect{0, 0, 4, 6};
  const TBitmap bar = Bar(6);
  for (const auto& [w, h] : {std::pair{3, 6}, std::pair{4, 9}, std::pair{0, 0}}) {
    TBitmap graph = NewGraph(w, h);
    TBitmap buffer(8, 10);
    TBitmap expectGraph = graph;
    TBitmap expectBuffer = buffer;
    RedrawColumnByColumn(expectBuffer, 0, {100, 50}, expectGraph, bar, rect);
    RedrawGraph(buffer, 0, std::vector<std::int64_t>{100, 50}, graph, bar, rect);
    EXPECT_EQ(graph, expectGraph) << w << "x" << h;
    EXPECT_EQ(buffer, expectBuffer) << w << "x" << h;
  }
}

}  // namespace
