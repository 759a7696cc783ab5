#pragma once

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
