// SPDX-License-Identifier: MIT
#include "core/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Keeps a picture as one row-major pixel vector and does the resizing, copying and filling on it.
// Width, height and vector change together, so that the vector holds exactly width x height
// pixels; ScanLine relies on this and checks nothing itself. Each drawing method therefore clips
// its coordinates first and only then touches rows through ScanLine. Draw is CopyRect over the
// whole source, while lines and fills convert the pen or brush colour to an opaque pixel once per
// call.
void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == FWidth && height == FHeight) return;
  std::vector<TPixel> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                             0xFF000000u);
  const std::int32_t keepW = std::min(width, FWidth);
  const std::int32_t keepH = std::min(height, FHeight);
  for (std::int32_t y = 0; y < keepH; ++y) {
    // ScanLine still steps by the old width here while the target steps by the new one, so the
    // members may change only after this loop.
    std::copy_n(ScanLine(y), keepW, pixels.data() + static_cast<std::size_t>(y) * width);
  }
  FPixels = std::move(pixels);
  FWidth = width;
  FHeight = height;
}

void TBitmap::Assign(std::int32_t width, std::int32_t height, std::vector<TPixel> pixels) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Makes the vector fit the size whatever was passed: missing pixels become opaque black, surplus
  // ones are dropped.
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
  FWidth = width;
  FHeight = height;
  FPixels = std::move(pixels);
}

TPixel TBitmap::Pixel(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
  return ScanLine(y)[x];
}

void TBitmap::SetPixel(std::int32_t x, std::int32_t y, TPixel p) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  ScanLine(y)[x] = p;
}

void TBitmap::Draw(std::int32_t x, std::int32_t y, const TBitmap& src) {
  CopyRect(x, y, src, 0, 0, src.Width(), src.Height());
}

void TBitmap::CopyRect(std::int32_t dx, std::int32_t dy, const TBitmap& src, std::int32_t sx,
                       std::int32_t sy, std::int32_t w, std::int32_t h) {
  // Clip in 64 bits: offsets far outside either bitmap must not overflow.
  std::int64_t x0 = dx, y0 = dy, sx0 = sx, sy0 = sy, cw = w, ch = h;
  auto clipLow = [](std::int64_t& a, std::int64_t& b, std::int64_t& len) {
    // Moves both starts by the same amount until neither is negative. With a = -3, b = 0 and len =
    // 10, cut is 3, leaving a = 0, b = 3 and len = 7.
    const std::int64_t cut = std::max<std::int64_t>({0, -a, -b});
    a += cut;
    b += cut;
    len -= cut;
  };
  clipLow(x0, sx0, cw);
  clipLow(y0, sy0, ch);
  // Needs the starts already moved by clipLow, as it measures the room left from them; a start
  // past the far edge gives a negative length, caught below.
  cw = std::min({cw, std::int64_t{FWidth} - x0, std::int64_t{src.FWidth} - sx0});
  ch = std::min({ch, std::int64_t{FHeight} - y0, std::int64_t{src.FHeight} - sy0});
  if (cw <= 0 || ch <= 0) return;

  const auto bytes = static_cast<std::size_t>(cw) * sizeof(TPixel);
  auto row = [&](std::int64_t r) {
    // memmove, because source and target may overlap within one row of the same bitmap.
    std::memmove(ScanLine(static_cast<std::int32_t>(y0 + r)) + x0,
                 src.ScanLine(static_cast<std::int32_t>(sy0 + r)) + sx0, bytes);
  };
  // Within one bitmap, moving rows down must start from the bottom.
  if (&src == this && y0 > sy0) {
    // Going down by one row from the top, row 0 would overwrite row 1 before row 1 had been
    // copied.
    for (std::int64_t r = ch - 1; r >= 0; --r) row(r);
  } else {
    for (std::int64_t r = 0; r < ch; ++r) row(r);
  }
}

void TBitmap::VLine(std::int32_t x, std::int32_t y0, std::int32_t y1) {
  if (x < 0 || x >= FWidth) return;
  y0 = std::max(y0, 0);
  // With y1 at or above y0 the loop does not run and nothing is drawn.
  y1 = std::min(y1, FHeight);
  const TPixel p = ColorToPixel(PenColor);
  for (std::int32_t y = y0; y < y1; ++y) ScanLine(y)[x] = p;
}

void TBitmap::FillRect(std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, FWidth);
  bottom = std::min(bottom, FHeight);
  // An empty or inverted rectangle, or one wholly beside the bitmap, fills nothing.
  if (left >= right || top >= bottom) return;
  const TPixel p = ColorToPixel(BrushColor);
  for (std::int32_t y = top; y < bottom; ++y) std::fill(ScanLine(y) + left, ScanLine(y) + right, p);
}
