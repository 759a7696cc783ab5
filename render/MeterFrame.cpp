// SPDX-License-Identifier: MIT
#include "render/MeterFrame.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "render/Graph.h"

namespace {

// Copies glyph k of the strip into cell n of the number starting at cell.
// Cells far outside the frame are skipped rather than overflow.
void DrawGlyph(TBitmap& buffer, const TBitmap& charBitmap, const TSkinRect& cell, int n, int k) {
  const std::int64_t x = std::int64_t{cell.Left} + std::int64_t{n} * cell.Width;
  const std::int64_t sx = std::int64_t{k} * cell.Width;
  if (x > std::numeric_limits<std::int32_t>::max() ||
      sx > std::numeric_limits<std::int32_t>::max()) {
    return;
  }
  // A cell wholly inside both bitmaps (every cell of a sound skin) needs no
  // clipping: copy its rows straight.
  if (&buffer != &charBitmap && x >= 0 && sx >= 0 && cell.Top >= 0 && cell.Width > 0 &&
      cell.Height > 0 && x + cell.Width <= buffer.Width() &&
      std::int64_t{cell.Top} + cell.Height <= buffer.Height() &&
      sx + cell.Width <= charBitmap.Width() && cell.Height <= charBitmap.Height()) {
    const auto bytes = static_cast<std::size_t>(cell.Width) * sizeof(TPixel);
    for (std::int32_t y = 0; y < cell.Height; ++y)
      std::memcpy(buffer.ScanLine(cell.Top + y) + x, charBitmap.ScanLine(y) + sx, bytes);
    return;
  }
  buffer.CopyRect(static_cast<std::int32_t>(x), cell.Top, charBitmap, static_cast<std::int32_t>(sx),
                  0, cell.Width, cell.Height);
}

constexpr std::int64_t kMegaThreshold = 100000000;
// The largest number five integer and two fraction cells can show.
constexpr std::int64_t kMaxValueCells = 9999999;

void RenderDirection(const TMeterSkin& m, TMeterFrame& f, int direction, std::int64_t usage,
                     std::int64_t rate) {
  const TSkinSection& section = m.Section(direction);
  DrawNumber(f.FBuffer, usage, 3, 2, m.FCharBitmap, section.Usage);

  if (f.FUnitBps) {
    // Far beyond any link: saturate rather than wrap.
    constexpr std::int64_t kMaxBytes = std::numeric_limits<std::int64_t>::max() / 8;
    rate = rate > kMaxBytes ? std::numeric_limits<std::int64_t>::max() : rate * 8;
  }
  const TBitmap* badge;
  if (rate >= kMegaThreshold) {
    // From 100 Gbit/s up the mega figure needs six integer digits; show the
    // largest figure the cells hold rather than drop its leading digit.
    DrawNumber(f.FBuffer, std::min(rate / 10000, kMaxValueCells), 5, 2, m.FCharBitmap,
               section.Value);
    badge = f.FUnitBps ? &m.FUnitMbps : &m.FUnitMB;
  } else {
    DrawNumber(f.FBuffer, rate / 10, 5, 2, m.FCharBitmap, section.Value);
    badge = f.FUnitBps ? &m.FUnitKbps : &m.FUnitKB;
  }
  DrawUnitBadge(f.FBuffer, *badge, section.UnitBadge);

  // The skin holds the colour a new column starts in.
  TBitmap& graph = f.Graph(direction);
  graph.PenColor = section.GraphColor;
  DrawGraph(f.FBuffer, f.FGraphType, usage / 100, graph, m.Bar(direction), section.Graph);
}

}  // namespace

void DrawNumber(TBitmap& buffer, std::int64_t value, std::uint8_t intCells, std::uint8_t fracCells,
                const TBitmap& charBitmap, const TSkinRect& cell) {
  // A negative value has no glyphs (its remainders are negative): its digit
  // cells keep what the frame holds.
  const bool digits = value >= 0;
  for (int k = fracCells - 1; k >= 0; --k) {
    if (digits) DrawGlyph(buffer, charBitmap, cell, intCells + 1 + k, static_cast<int>(value % 10));
    value /= 10;
  }
  DrawGlyph(buffer, charBitmap, cell, intCells, 10);
  if (!digits) return;
  for (int k = intCells - 1; k >= 0; --k) {
    DrawGlyph(buffer, charBitmap, cell, k, static_cast<int>(value % 10));
    value /= 10;
    if (value == 0) break;
  }
}

void DrawUnitBadge(TBitmap& buffer, const TBitmap& badge, const TSkinRect& pos) {
  buffer.Draw(pos.Left, pos.Top, badge);
}

void LoadMeterSkin(TMeterSkin& skin, TMeterFrame& frame, const TSkinSource& source,
                   const std::function<void(std::int32_t, std::int32_t)>& sizeRead) {
  TSkinLoadSteps steps;
  steps.SizeRead = [&](std::int32_t width, std::int32_t height) {
    if (sizeRead) sizeRead(width, height);
    frame.FBuffer.SetSize(width, height);
  };
  steps.GraphRead = [&](int direction) {
    const TSkinSection& section = skin.Section(direction);
    TBitmap& graph = frame.Graph(direction);
    graph.PenColor = section.GraphColor;
    graph.BrushColor = section.GraphColor;
    graph.SetSize(section.Graph.Width, section.Graph.Height);
    graph.FillRect(0, 0, section.Graph.Width, section.Graph.Height);
  };
  LoadSkin(skin, source, steps);
}

void RenderMeter(const TMeterSkin& skin, TMeterFrame& frame, std::int64_t UsageTotal,
                 std::int64_t RateTotal, std::int64_t UsageIn, std::int64_t RateIn,
                 std::int64_t UsageOut, std::int64_t RateOut) {
  frame.FBuffer.Draw(0, 0, skin.FBackground);
  RenderDirection(skin, frame, 0, UsageTotal, RateTotal);
  RenderDirection(skin, frame, 1, UsageIn, RateIn);
  RenderDirection(skin, frame, 2, UsageOut, RateOut);
}

bool TMeterRenderer::Render(const TMeterSkin& skin, TMeterFrame& frame, std::int64_t UsageTotal,
                            std::int64_t RateTotal, std::int64_t UsageIn, std::int64_t RateIn,
                            std::int64_t UsageOut, std::int64_t RateOut) {
  const std::array<std::int64_t, 6> sample{UsageTotal, RateTotal, UsageIn,
                                           RateIn,     UsageOut,  RateOut};
  const bool same =
      FSteps > 0 && sample == FLast && frame.FGraphType == FGraphType && frame.FUnitBps == FUnitBps;
  if (same) {
    // Each step moves every graph column one to the left: after a graph's
    // width in steps no column holds anything from before the run.
    const std::int64_t settled =
        std::int64_t{std::max(
            {frame.FGraphTotal.Width(), frame.FGraphIn.Width(), frame.FGraphOut.Width()})} +
        1;
    if (FSteps > settled) return false;
  } else {
    FLast = sample;
    FGraphType = frame.FGraphType;
    FUnitBps = frame.FUnitBps;
    FSteps = 0;
  }
  ++FSteps;
  RenderMeter(skin, frame, UsageTotal, RateTotal, UsageIn, RateIn, UsageOut, RateOut);
  return true;
}
