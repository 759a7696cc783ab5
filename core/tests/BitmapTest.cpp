// SPDX-License-Identifier: MIT
#include "core/Bitmap.h"

#include <gtest/gtest.h>

namespace {

constexpr TPixel kGuard = 0xFFABCDEFu;

// A bitmap whose every pixel is a guard value: any pixel that changes outside
// the expected area shows a copy that went astray.
TBitmap Guarded(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, kGuard);
  return b;
}

TBitmap Numbered(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, 0xFF000000u | static_cast<TPixel>(y * 256 + x));
  return b;
}

TEST(Bitmap, ColourNumbersMapToPixels) {
  EXPECT_EQ(ColorToPixel(0x0000FF), 0xFFFF0000u);  // red
  EXPECT_EQ(ColorToPixel(0xFF0000), 0xFF0000FFu);  // blue
  EXPECT_EQ(PixelToColor(ColorToPixel(0x123456)), 0x123456u);
}

struct CopyCase {
  const char* name;
  int dx, dy, sx, sy, w, h;
};

void PrintTo(const CopyCase& c, std::ostream* os) {
  *os << c.name;
}

class BitmapCopy : public testing::TestWithParam<CopyCase> {};

// Every copy, however far outside either bitmap, writes exactly the pixels
// that lie inside both and nothing else.
TEST_P(BitmapCopy, ClipsOnBothSides) {
  const CopyCase c = GetParam();
  const TBitmap src = Numbered(5, 4);
  TBitmap dst = Guarded(6, 6);
  dst.CopyRect(c.dx, c.dy, src, c.sx, c.sy, c.w, c.h);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      const int sx = x - c.dx + c.sx, sy = y - c.dy + c.sy;
      const bool inside = x >= c.dx && y >= c.dy && x < c.dx + c.w && y < c.dy + c.h && sx >= 0 &&
                          sy >= 0 && sx < 5 && sy < 4;
      EXPECT_EQ(dst.Pixel(x, y), inside ? src.Pixel(sx, sy) : kGuard)
          << c.name << " at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapCopy,
                         testing::Values(CopyCase{"whole", 0, 0, 0, 0, 5, 4},
                                         CopyCase{"offset", 2, 3, 0, 0, 5, 4},
                                         CopyCase{"negative_dest", -2, -1, 0, 0, 5, 4},
                                         CopyCase{"negative_source", 0, 0, -3, -2, 5, 4},
                                         CopyCase{"beyond_source", 1, 1, 3, 2, 5, 4},
                                         CopyCase{"far_outside", 1000000, -1000000, 0, 0, 5, 4},
                                         CopyCase{"huge_size", 0, 0, 0, 0, 2147483647, 2147483647},
                                         CopyCase{"negative_size", 0, 0, 0, 0, -3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Bitmap, SelfCopyScrollsLeft) {
  TBitmap b = Numbered(4, 2);
  const TBitmap before = b;
  b.Draw(-1, 0, b);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.Pixel(x, y), before.Pixel(x + 1, y));
    EXPECT_EQ(b.Pixel(3, y), before.Pixel(3, y));  // the last column is left as it was
  }
}

TEST(Bitmap, SelfCopyDownOverlapping) {
  TBitmap b = Numbered(2, 4);
  const TBitmap before = b;
  b.Draw(0, 1, b);
  for (int y = 1; y < 4; ++y) EXPECT_EQ(b.Pixel(1, y), before.Pixel(1, y - 1));
}

TEST(Bitmap, LineAndFillStayInside) {
  TBitmap b = Guarded(3, 3);
  b.PenColor = 0x0000FF;
  b.VLine(2, 0, 3);  // end excluded, so all three rows
  b.VLine(5, 0, 3);  // outside: nothing
  b.BrushColor = 0xFF0000;
  b.FillRect(-5, -5, 1, 1);
  // Inverted, or wholly left or right of the bitmap: nothing is filled.
  b.FillRect(2, 0, 1, 3);
  b.FillRect(-5, 1, -1, 2);
  b.FillRect(5, 1, 9, 2);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(b.Pixel(0, y), y == 0 ? ColorToPixel(0xFF0000) : kGuard);
    EXPECT_EQ(b.Pixel(1, y), kGuard);
    EXPECT_EQ(b.Pixel(2, y), ColorToPixel(0x0000FF));
  }
}

TEST(Bitmap, ResizeKeepsSharedAreaAndTreatsNegativeAsZero) {
  TBitmap b = Numbered(3, 3);
  const TPixel kept = b.Pixel(1, 1);
  b.SetWidth(5);
  EXPECT_EQ(b.Pixel(1, 1), kept);
  EXPECT_EQ(b.Width(), 5);
  b.SetHeight(-4);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_TRUE(b.Empty());
}

}  // namespace
