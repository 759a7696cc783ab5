// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

// A colour number as skins and settings write it: red in the lowest byte,
// then green, then blue (0x00BBGGRR).
using TColor = std::uint32_t;

// Pixels are stored as 0xFFRRGGBB, the layout of QImage::Format_RGB32, so a
// window can show a bitmap's buffer without converting or copying it.
using TPixel = std::uint32_t;

constexpr TPixel ColorToPixel(TColor c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr TColor PixelToColor(TPixel p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

// A 32-bit bitmap with a pen and a brush, the few operations the meter draws
// with. Every copy clips against both bitmaps: nothing outside either is ever
// read or written, whatever the offsets.
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(std::int32_t width, std::int32_t height) { SetSize(width, height); }

  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }

  // Resizing keeps the pixels of the area both sizes share; new pixels are
  // black. Negative sizes count as 0.
  void SetWidth(std::int32_t width) { SetSize(width, FHeight); }
  void SetHeight(std::int32_t height) { SetSize(FWidth, height); }
  void SetSize(std::int32_t width, std::int32_t height);

  // Takes over a picture's pixels (row-major, top row first, width x height).
  void Assign(std::int32_t width, std::int32_t height, std::vector<TPixel> pixels);

  TColor PenColor = 0;
  TColor BrushColor = 0xFFFFFF;

  TPixel* Pixels() { return FPixels.data(); }
  const TPixel* Pixels() const { return FPixels.data(); }
  TPixel* ScanLine(std::int32_t y) { return FPixels.data() + static_cast<std::size_t>(y) * FWidth; }
  const TPixel* ScanLine(std::int32_t y) const {
    return FPixels.data() + static_cast<std::size_t>(y) * FWidth;
  }
  // Pixel reads and writes outside the bitmap are ignored (reads give 0).
  TPixel Pixel(std::int32_t x, std::int32_t y) const;
  void SetPixel(std::int32_t x, std::int32_t y, TPixel p);

  // Opaque copy of the whole of src with its top-left corner at (x, y).
  void Draw(std::int32_t x, std::int32_t y, const TBitmap& src);
  // Opaque copy of src's rectangle (sx, sy, w, h) to (dx, dy). src may be
  // this bitmap; overlapping areas are copied as if through a temporary.
  void CopyRect(std::int32_t dx, std::int32_t dy, const TBitmap& src, std::int32_t sx,
                std::int32_t sy, std::int32_t w, std::int32_t h);
  // A one-pixel line in the pen colour from (x, y0) to (x, y1), end excluded.
  void VLine(std::int32_t x, std::int32_t y0, std::int32_t y1);
  // Fills the rectangle [left, right) x [top, bottom) with the brush colour.
  void FillRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

  bool operator==(const TBitmap& other) const {
    return FWidth == other.FWidth && FHeight == other.FHeight && FPixels == other.FPixels;
  }

 private:
  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  std::vector<TPixel> FPixels;
};
