// SPDX-License-Identifier: MIT
#include "render/MeterFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "skin/tests/SkinTestSupport.h"

using namespace skintest;

namespace {

constexpr TPixel kBack = 0xFF202020u;
constexpr std::int32_t kCellW = 2;
constexpr std::int32_t kCellH = 3;

// What a frame cell shows: a digit, "." for the point, "_" for background,
// "?" for anything else (a glyph cut or shifted).
char CellAt(const TBitmap& b, std::int32_t left, std::int32_t top) {
  const TPixel first = b.Pixel(left, top);
  for (std::int32_t y = 0; y < kCellH; ++y)
    for (std::int32_t x = 0; x < kCellW; ++x)
      if (b.Pixel(left + x, top + y) != first) return '?';
  if (first == kBack) return '_';
  for (int k = 0; k < 11; ++k)
    if (first == GlyphPixel(k)) return k == 10 ? '.' : static_cast<char>('0' + k);
  return '?';
}

// count cells starting at x = left, one row.
std::string Cells(const TBitmap& b, std::int32_t left, std::int32_t top, int count) {
  std::string s;
  for (int n = 0; n < count; ++n) s += CellAt(b, left + n * kCellW, top);
  return s;
}

struct TNumberCase {
  const char* Name;
  std::int64_t Value;
  std::uint8_t Int, Frac;
  const char* Cells;  // with one guard cell each side
};

class DrawNumberTest : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(DrawNumberTest, FillsCellsRightToLeftLeavingLeadingCells) {
  const TNumberCase& c = GetParam();
  TBitmap buffer = Solid(40, 9, kBack);
  const TSkinRect cell{kCellW, 3, kCellW, kCellH};
  DrawNumber(buffer, c.Value, c.Int, c.Frac, GlyphStrip(kCellW, kCellH, 5), cell);
  EXPECT_EQ(Cells(buffer, 0, 3, c.Int + c.Frac + 3), c.Cells);
  // Rows above and below the number are untouched.
  EXPECT_EQ(Cells(buffer, 0, 0, 20), std::string(20, '_'));
  EXPECT_EQ(Cells(buffer, 0, 6, 20), std::string(20, '_'));
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawNumberTest,
                         ::testing::Values(TNumberCase{"Usage5000", 5000, 3, 2, "__50.00_"},
                                           TNumberCase{"Usage0", 0, 3, 2, "___0.00_"},
                                           TNumberCase{"Usage12345", 12345, 3, 2, "_123.45_"},
                                           // Integer digits beyond the cells are dropped.
                                           TNumberCase{"Usage100000", 100000, 3, 2, "_000.00_"},
                                           TNumberCase{"Usage7", 7, 3, 2, "___0.07_"},
                                           TNumberCase{"NoFraction", 42, 3, 0, "__42._"},
                                           TNumberCase{"Value1234567", 123456, 5, 2, "__1234.56_"},
                                           // A negative value names no glyph: digit cells stay.
                                           TNumberCase{"Negative", -5, 3, 2, "____.___"},
                                           TNumberCase{"MostNegative",
                                                       std::numeric_limits<std::int64_t>::min(), 5,
                                                       2, "______.___"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DrawNumber, CellsFarOutsideTheFrameAreSkipped) {
  TBitmap buffer = Solid(10, 5, kBack);
  const TBitmap before = buffer;
  const TSkinRect cell{std::numeric_limits<std::int32_t>::max() - 3, 0, kCellW, kCellH};
  DrawNumber(buffer, 12345, 5, 2, GlyphStrip(kCellW, kCellH), cell);
  EXPECT_EQ(buffer, before);
}

TEST(DrawNumber, NeverReadsPastTheStrip) {
  // A cell wider than the strip's cells (a section left from an older skin)
  // takes what it can from the strip and nothing beyond it.
  TBitmap buffer = Solid(40, 4, kBack);
  const TBitmap strip = GlyphStrip(1, 1);
  DrawNumber(buffer, 0, 1, 0, strip, TSkinRect{0, 0, 4, 4});
  EXPECT_EQ(buffer.Pixel(0, 0), GlyphPixel(0));
  EXPECT_EQ(buffer.Pixel(3, 0), GlyphPixel(3));
  // The point is glyph 10, at x 40 of an 11-pixel strip: nothing to copy.
  EXPECT_EQ(buffer.Pixel(4, 0), kBack);
  EXPECT_EQ(buffer.Pixel(0, 1), kBack);
}

// A meter whose three directions sit on rows of their own.
class RenderMeterTest : public ::testing::Test {
 protected:
  RenderMeterTest() {
    f.FBuffer = Solid(60, 60, 0xFFFFFFFFu);
    m.FBackground = Solid(60, 60, kBack);
    m.FCharBitmap = GlyphStrip(kCellW, kCellH);
    m.FCharRect = {0, 0, kCellW, kCellH};
    m.FUnitKB = Solid(2, 2, kKB);
    m.FUnitMB = Solid(2, 2, kMB);
    m.FUnitKbps = Solid(2, 2, kKbps);
    m.FUnitMbps = Solid(2, 2, kMbps);
    TSkinSection* sections[] = {&m.FSectionTotal, &m.FSectionIn, &m.FSectionOut};
    TBitmap* bars[] = {&m.FGraphBarTotal, &m.FGraphBarIn, &m.FGraphBarOut};
    for (int d = 0; d < 3; ++d) {
      const std::int32_t top = 20 * d;
      *sections[d] = {{2, top, kCellW, kCellH},
                      {2, top + 4, kCellW, kCellH},
                      {30, top, 3, 20},
                      {24, top + 4, 9, 9},
                      0x0000FF};
      f.Graph(d).SetSize(3, 20);
      f.Graph(d).FillRect(0, 0, 3, 20);
      *bars[d] = Bar(20);
    }
  }

  std::string Usage(int d) { return Cells(f.FBuffer, 0, 20 * d, 7); }
  std::string Value(int d) { return Cells(f.FBuffer, 0, 20 * d + 4, 10); }
  TPixel Badge(int d) { return f.FBuffer.Pixel(24, 20 * d + 4); }

  static constexpr TPixel kKB = 0xFF0000A1u, kMB = 0xFF0000A2u, kKbps = 0xFF0000A3u,
                          kMbps = 0xFF0000A4u;
  TMeterSkin m;
  TMeterFrame f;
};

struct TRateCase {
  const char* Name;
  bool Bits;
  std::int64_t Rate;  // bytes per second
  const char* Value;  // with one guard cell each side
  char Unit;          // 'k' KB, 'M' MB, 'b' Kbps, 'B' Mbps
};

class RenderRateTest : public RenderMeterTest, public ::testing::WithParamInterface<TRateCase> {};

TEST_P(RenderRateTest, ShowsKiloOrMegaWithTheMatchingBadge) {
  const TRateCase& c = GetParam();
  f.FUnitBps = c.Bits;
  RenderMeter(m, f, 0, c.Rate, 0, 0, 0, 0);
  EXPECT_EQ(Value(0), c.Value);
  const TPixel badge = c.Unit == 'k' ? kKB : c.Unit == 'M' ? kMB : c.Unit == 'b' ? kKbps : kMbps;
  EXPECT_EQ(Badge(0), badge);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, RenderRateTest,
    ::testing::Values(TRateCase{"Bytes1234567", false, 1234567, "__1234.56_", 'k'},
                      TRateCase{"Bytes99999999", false, 99999999, "_99999.99_", 'k'},
                      TRateCase{"Bytes100000000", false, 100000000, "___100.00_", 'M'},
                      TRateCase{"Bytes0", false, 0, "_____0.00_", 'k'},
                      TRateCase{"KiloIsAThousand", false, 1000, "_____1.00_", 'k'},
                      TRateCase{"Bits12500000", true, 12500000, "___100.00_", 'B'},
                      TRateCase{"Bits12499999", true, 12499999, "_99999.99_", 'b'},
                      // 4.8 Gbit/s: past 32 bits once times eight, and shown unwrapped.
                      TRateCase{"Bits600000000", true, 600000000, "__4800.00_", 'B'},
                      TRateCase{"Bytes4800000000", false, 4800000000, "__4800.00_", 'M'},
                      // 100 Gbit/s is 100000.00 Mbps, one digit more than the cells
                      // hold: the figure saturates instead of reading as zero.
                      TRateCase{"Bits100G", true, 12500000000, "_99999.99_", 'B'},
                      TRateCase{"Bits99999G", true, 12499998750, "_99999.99_", 'B'},
                      // Far beyond any link the bits saturate instead of wrapping.
                      TRateCase{"BitsSaturate", true, std::numeric_limits<std::int64_t>::max(),
                                "_99999.99_", 'B'},
                      TRateCase{"NegativeRate", false, -5000, "______.___", 'k'}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RenderMeterTest, EachDirectionShowsItsOwnSample) {
  f.FUnitBps = false;
  RenderMeter(m, f, 5000, 1234567, 12345, 100000000, 0, 1000);
  EXPECT_EQ(Usage(0), "__50.00");
  EXPECT_EQ(Value(0), "__1234.56_");
  EXPECT_EQ(Badge(0), kKB);
  EXPECT_EQ(Usage(1), "_123.45");
  EXPECT_EQ(Value(1), "___100.00_");
  EXPECT_EQ(Badge(1), kMB);
  EXPECT_EQ(Usage(2), "___0.00");
  EXPECT_EQ(Value(2), "_____1.00_");
  EXPECT_EQ(Badge(2), kKB);
}

TEST_F(RenderMeterTest, StartsEveryFrameFromTheBackground) {
  RenderMeter(m, f, 99999, 99999999, 99999, 99999999, 99999, 99999999);
  RenderMeter(m, f, 0, 0, 0, 0, 0, 0);
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(Usage(d), "___0.00");
    EXPECT_EQ(Value(d), "_____0.00_");
  }
  EXPECT_EQ(f.FBuffer.Pixel(59, 59), kBack);
}

TEST_F(RenderMeterTest, GraphGetsTheUsageInWholePercentTruncated) {
  // A 100-row graph makes one percent one row: 9999 is 99 %, so row 0 of
  // the new column keeps the graph colour and row 1 shows the bar.
  m.FSectionIn.Graph = {30, 20, 3, 100};
  f.FGraphIn.SetSize(3, 100);
  f.FGraphIn.FillRect(0, 0, 3, 100);
  m.FGraphBarIn = Bar(100);
  RenderMeter(m, f, 0, 0, 9999, 0, 0, 0);
  EXPECT_EQ(f.FGraphIn.Pixel(2, 0), ColorToPixel(0x0000FF));
  EXPECT_EQ(f.FGraphIn.Pixel(2, 1), BarPixel(1));
  EXPECT_EQ(f.FBuffer.Pixel(32, 21), BarPixel(1));
}

// The renderer that skips settled frames must leave exactly the frames (and
// graph histories) that composing every step would.
TEST_F(RenderMeterTest, RendererSkipsOnlyFramesThatCannotChange) {
  // A graph bitmap wider than its place on the frame scrolls columns the
  // frame never shows; they too must settle before a step is skipped.
  f.FGraphOut.SetSize(6, 20);
  f.FGraphOut.FillRect(0, 0, 6, 20);
  for (std::int32_t y = 0; y < 20; ++y) f.FGraphOut.SetPixel(5, y, 0xFF123456u);
  TMeterFrame every = f;
  TMeterRenderer renderer;
  struct TRun {
    std::int64_t Usage, Rate;
    int Steps;
    bool Unit;
    std::uint8_t GraphType;
  };
  const TRun runs[] = {{5000, 1234, 1, true, 0}, {5000, 1234, 3, true, 0}, {9000, 99, 12, true, 0},
                       {9000, 99, 4, false, 0},  {100, 7, 9, false, 1},    {0, 0, 15, false, 2},
                       {2500, 400, 2, false, 0}, {2500, 400, 12, false, 0}};
  int skipped = 0;
  int step = 0;
  for (const TRun& run : runs) {
    for (int i = 0; i < run.Steps; ++i, ++step) {
      f.FUnitBps = every.FUnitBps = run.Unit;
      f.FGraphType = every.FGraphType = run.GraphType;
      RenderMeter(m, every, run.Usage, run.Rate, run.Usage / 2, run.Rate / 2, run.Usage / 3,
                  run.Rate / 3);
      if (!renderer.Render(m, f, run.Usage, run.Rate, run.Usage / 2, run.Rate / 2, run.Usage / 3,
                           run.Rate / 3))
        ++skipped;
      ASSERT_EQ(f.FBuffer, every.FBuffer) << "step " << step;
    }
  }
  // Runs of 12 and 15 steps outlast the widest graph (6 columns).
  EXPECT_GT(skipped, 0);

  // A changed graph (as a skin load leaves it) is drawn again after Reset.
  f.FGraphIn.FillRect(0, 0, 3, 20);
  every.FGraphIn.FillRect(0, 0, 3, 20);
  renderer.Reset();
  EXPECT_TRUE(renderer.Render(m, f, 2500, 400, 1250, 200, 833, 133));
  RenderMeter(m, every, 2500, 400, 1250, 200, 833, 133);
  EXPECT_EQ(f.FBuffer, every.FBuffer);
}

}  // namespace
