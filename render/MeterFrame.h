#pragma once

#include <array>
#include <cstdint>

#include "core/Bitmap.h"
#include "skin/Skin.h"

// Composes one frame into meter.FBuffer: the background, then per direction
// (Total, Incoming, Outgoing) the usage number, the rate number with its unit
// badge, and the graph, which scrolls by one column. Usages are hundredths of
// a percent, rates bytes per second. Allocates nothing.
void RenderMeter(TMeterSkin& meter, std::int64_t UsageTotal, std::int64_t RateTotal,
                 std::int64_t UsageIn, std::int64_t RateIn, std::int64_t UsageOut,
                 std::int64_t RateOut);

// Draws value as intCells integer cells, the decimal point and fracCells
// fraction cells, counting units of the last fraction digit (12345 with two
// fraction cells reads 123.45). The first cell's top-left corner and the cell
// size come from cell. Leading zeros leave their cells untouched; integer
// digits beyond intCells are dropped. A negative value leaves every digit
// cell untouched.
void DrawNumber(TBitmap& buffer, std::int64_t value, std::uint8_t intCells, std::uint8_t fracCells,
                const TBitmap& charBitmap, const TSkinRect& cell);

// Draws the whole badge, opaque, with its top-left corner at pos.
void DrawUnitBadge(TBitmap& buffer, const TBitmap& badge, const TSkinRect& pos);

// Composes frames with RenderMeter, skipping the work when it cannot change
// the frame: once every graph has scrolled through the same sample (its
// widest bitmap's width in steps), that sample again leaves the frame as it
// is. Anything else that touches the meter (a skin load) calls Reset.
class TMeterRenderer {
 public:
  // Returns whether the frame was composed; false leaves it as it stands.
  bool Render(TMeterSkin& meter, std::int64_t UsageTotal, std::int64_t RateTotal,
              std::int64_t UsageIn, std::int64_t RateIn, std::int64_t UsageOut,
              std::int64_t RateOut);
  void Reset() { FSteps = 0; }

 private:
  std::array<std::int64_t, 6> FLast{};
  std::uint8_t FGraphType = 0;
  bool FUnitBps = false;
  // Frames composed in a row from the same sample.
  std::int64_t FSteps = 0;
};
