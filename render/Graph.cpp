#include "render/Graph.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
