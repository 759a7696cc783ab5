// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/Bitmap.h"
#include "skin/Skin.h"

// What the meter keeps from frame to frame: the frame itself, the graphs
// (their columns are the history, newest at the right) and the two display
// settings that shape a frame. Whoever shows the frames owns it; the skin it
// is drawn from is only read.
//
// FBuffer's pixel storage only moves when a skin of another size is loaded,
// so a window may wrap FBuffer.Pixels() for painting and re-wrap after a load.
struct TMeterFrame {
  TBitmap FBuffer;
  TBitmap FGraphTotal;
  TBitmap FGraphIn;
  TBitmap FGraphOut;
  // Bits per second (Kbps, Mbps) when true, else bytes per second (KB, MB);
  // graph style 0 normal, 1 flame, anything else no bars.
  bool FUnitBps = true;
  std::uint8_t FGraphType = 0;

  // Direction 0 Total, 1 Incoming, 2 Outgoing.
  TBitmap& Graph(int direction) {
    return direction == 0 ? FGraphTotal : direction == 1 ? FGraphIn : FGraphOut;
  }
  const TBitmap& Graph(int direction) const {
    return direction == 0 ? FGraphTotal : direction == 1 ? FGraphIn : FGraphOut;
  }
};

// Loads a skin (LoadSkin) and fits frame to it as the load goes: the buffer
// takes the window's size right after sizeRead (may be empty) is told it,
// and each direction's graph its rectangle's size, emptied to its colour.
// A load that fails part way leaves the frame fitted to the steps done.
void LoadMeterSkin(TMeterSkin& skin, TMeterFrame& frame, const TSkinSource& source,
                   const std::function<void(std::int32_t, std::int32_t)>& sizeRead = {});

// Composes one frame into frame.FBuffer: the background, then per direction
// (Total, Incoming, Outgoing) the usage number, the rate number with its unit
// badge, and the graph, which scrolls by one column. Usages are hundredths of
// a percent, rates bytes per second. Allocates nothing.
void RenderMeter(const TMeterSkin& skin, TMeterFrame& frame, std::int64_t UsageTotal,
                 std::int64_t RateTotal, std::int64_t UsageIn, std::int64_t RateIn,
                 std::int64_t UsageOut, std::int64_t RateOut);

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
// is. Anything else that touches the frame (a skin load) calls Reset.
class TMeterRenderer {
 public:
  // Returns whether the frame was composed; false leaves it as it stands.
  bool Render(const TMeterSkin& skin, TMeterFrame& frame, std::int64_t UsageTotal,
              std::int64_t RateTotal, std::int64_t UsageIn, std::int64_t RateIn,
              std::int64_t UsageOut, std::int64_t RateOut);
  void Reset() { FSteps = 0; }

 private:
  std::array<std::int64_t, 6> FLast{};
  std::uint8_t FGraphType = 0;
  bool FUnitBps = false;
  // Frames composed in a row from the same sample.
  std::int64_t FSteps = 0;
};
