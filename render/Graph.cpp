// SPDX-License-Identifier: MIT
#include "render/Graph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

std::int32_t GraphLevel(std::int64_t percent, std::int32_t height) {
  // Beyond these bounds the level lies far outside any graph either way;
  // clamping keeps the product and the conversion back in range.
  constexpr std::int64_t kMaxPercent = std::int64_t{1} << 31;
  constexpr long double kMaxLevel = 1 << 30;
  percent = std::clamp(percent, -kMaxPercent, kMaxPercent);
  const long double product = static_cast<long double>(percent * height);
  const long double level = std::nearbyint(height - product / 100.0L);
  return static_cast<std::int32_t>(std::clamp(level, -kMaxLevel, kMaxLevel));
}

void DrawGraph(TBitmap& buffer, std::uint8_t graphType, std::int64_t percent, TBitmap& graph,
               const TBitmap& bar, const TSkinRect& rect) {
  const std::int32_t w = rect.Width;
  const std::int32_t h = rect.Height;
  if (w > 0 && h > 0) {
    graph.Draw(-1, 0, graph);
    graph.VLine(w - 1, 0, h);

    const std::int32_t y = GraphLevel(percent, h);
    // Rows from the level to the bottom of the graph; none when y >= h.
    const auto rows = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{h} - y, std::numeric_limits<std::int32_t>::max()));
    if (graphType == 0) {
      // Rows past the bottom of a short bar are clipped, so they keep the
      // graph colour as in the flame style.
      graph.CopyRect(w - 1, y, bar, 0, y, 1, rows);
    } else if (graphType == 1) {
      // The bar's top row rides on the level; only the new column changes.
      graph.CopyRect(w - 1, y, bar, 0, 0, 1, rows);
    }
  }

  buffer.Draw(rect.Left, rect.Top, graph);
}

void RedrawGraph(TBitmap& buffer, std::uint8_t graphType, std::span<const std::int64_t> percents,
                 TBitmap& graph, const TBitmap& bar, const TSkinRect& rect) {
  const std::int32_t w = rect.Width;
  const std::int32_t h = rect.Height;
  const auto given = static_cast<std::int64_t>(percents.size());
  // DrawGraph once per column of the graph, or per percent where more are given.
  const std::int64_t steps = std::max<std::int64_t>({w, given, 0});
  if (steps == 0) return;
  if (w <= 0 || h <= 0 || graph.Width() != w || graph.Height() != h) {
    // Only a graph not of its rectangle's size (never one a skin load made)
    // takes the slow road; an empty one only copies.
    for (std::int64_t i = given; i < steps; ++i) DrawGraph(buffer, graphType, 0, graph, bar, rect);
    for (const std::int64_t p : percents) DrawGraph(buffer, graphType, p, graph, bar, rect);
    return;
  }

  // After steps scrolls, column x holds what step x + steps - w drew.
  std::vector<std::int32_t> level(static_cast<std::size_t>(w));
  const std::int64_t empty = steps - given;
  for (std::int32_t x = 0; x < w; ++x) {
    const std::int64_t step = x + steps - w;
    level[static_cast<std::size_t>(x)] =
        step < empty ? h : GraphLevel(percents[static_cast<std::size_t>(step - empty)], h);
  }
  // The bar's first column is all a column takes from it.
  const std::int32_t barRows =
      bar.Width() > 0 && (graphType == 0 || graphType == 1) ? bar.Height() : 0;
  std::vector<TPixel> barColumn(static_cast<std::size_t>(barRows));
  for (std::int32_t r = 0; r < barRows; ++r)
    barColumn[static_cast<std::size_t>(r)] = bar.ScanLine(r)[0];

  const TPixel pen = ColorToPixel(graph.PenColor);
  for (std::int32_t r = 0; r < h; ++r) {
    TPixel* out = graph.ScanLine(r);
    if (graphType == 0 && r < barRows) {
      // The normal bar shows its own row r wherever the level is at or above it.
      const TPixel barPixel = barColumn[static_cast<std::size_t>(r)];
      for (std::int32_t x = 0; x < w; ++x)
        out[x] = r >= level[static_cast<std::size_t>(x)] ? barPixel : pen;
    } else if (graphType == 1 && barRows > 0) {
      // The flame's top row rides on each column's level.
      for (std::int32_t x = 0; x < w; ++x) {
        const std::int64_t row = std::int64_t{r} - level[static_cast<std::size_t>(x)];
        out[x] = row >= 0 && row < barRows ? barColumn[static_cast<std::size_t>(row)] : pen;
      }
    } else {
      std::fill(out, out + w, pen);
    }
  }
  buffer.Draw(rect.Left, rect.Top, graph);
}
