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

struct TDirection {
  std::int64_t Usage;
  std::int64_t Rate;
  const TSkinSection& Section;
  TBitmap& Graph;
  const TBitmap& Bar;
};

void RenderDirection(TMeterSkin& m, const TDirection& d) {
  DrawNumber(m.FBuffer, d.Usage, 3, 2, m.FCharBitmap, d.Section.Usage);

  std::int64_t rate = d.Rate;
  if (m.FUnitBps) {
    // Far beyond any link: saturate rather than wrap.
    constexpr std::int64_t kMaxBytes = std::numeric_limits<std::int64_t>::max() / 8;
    rate = rate > kMaxBytes ? std::numeric_limits<std::int64_t>::max() : rate * 8;
  }
  const TBitmap* badge;
  if (rate >= kMegaThreshold) {
    // From 100 Gbit/s up the mega figure needs six integer digits; show the
    // largest figure the cells hold rather than drop its leading digit.
    DrawNumber(m.FBuffer, std::min(rate / 10000, kMaxValueCells), 5, 2, m.FCharBitmap,
               d.Section.Value);
    badge = m.FUnitBps ? &m.FUnitMbps : &m.FUnitMB;
  } else {
    DrawNumber(m.FBuffer, rate / 10, 5, 2, m.FCharBitmap, d.Section.Value);
    badge = m.FUnitBps ? &m.FUnitKbps : &m.FUnitKB;
  }
  DrawUnitBadge(m.FBuffer, *badge, d.Section.UnitBadge);

  DrawGraph(m.FBuffer, m.FGraphType, d.Usage / 100, d.Graph, d.Bar, d.Section.Graph);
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

void RenderMeter(TMeterSkin& meter, std::int64_t UsageTotal, std::int64_t RateTotal,
                 std::int64_t UsageIn, std::int64_t RateIn, std::int64_t UsageOut,
                 std::int64_t RateOut) {
  meter.FBuffer.Draw(0, 0, meter.FBackground);
  RenderDirection(
      meter, {UsageTotal, RateTotal, meter.FSectionTotal, meter.FGraphTotal, meter.FGraphBarTotal});
  RenderDirection(meter, {UsageIn, RateIn, meter.FSectionIn, meter.FGraphIn, meter.FGraphBarIn});
  RenderDirection(meter,
                  {UsageOut, RateOut, meter.FSectionOut, meter.FGraphOut, meter.FGraphBarOut});
}

bool TMeterRenderer::Render(TMeterSkin& meter, std::int64_t UsageTotal, std::int64_t RateTotal,
                            std::int64_t UsageIn, std::int64_t RateIn, std::int64_t UsageOut,
                            std::int64_t RateOut) {
  const std::array<std::int64_t, 6> sample{UsageTotal, RateTotal, UsageIn,
                                           RateIn,     UsageOut,  RateOut};
  const bool same =
      FSteps > 0 && sample == FLast && meter.FGraphType == FGraphType && meter.FUnitBps == FUnitBps;
  if (same) {
    // Each step moves every graph column one to the left: after a graph's
    // width in steps no column holds anything from before the run.
    const std::int64_t settled =
        std::int64_t{std::max(
            {meter.FGraphTotal.Width(), meter.FGraphIn.Width(), meter.FGraphOut.Width()})} +
        1;
    if (FSteps > settled) return false;
  } else {
    FLast = sample;
    FGraphType = meter.FGraphType;
    FUnitBps = meter.FUnitBps;
    FSteps = 0;
  }
  ++FSteps;
  RenderMeter(meter, UsageTotal, RateTotal, UsageIn, RateIn, UsageOut, RateOut);
  return true;
}
