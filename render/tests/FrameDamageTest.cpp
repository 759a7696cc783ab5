// SPDX-License-Identifier: MIT
#include "render/FrameDamage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

namespace {

// Width and height differ, so mixing up x and y or using the wrong row stride gives a wrong box
// instead of passing by symmetry.
constexpr int kW = 7;
constexpr int kH = 5;

std::vector<TPixel> PixelsOf(const TBitmap& b) {
  return {b.Pixels(), b.Pixels() + static_cast<std::size_t>(b.Width()) * b.Height()};
}

// The box edges are inclusive: one changed pixel at (0, 0) gives {0, 0, 0, 0}, so a default box,
// not a zeroed one, stands for no change.
struct DamageCase {
  const char* name;
  std::vector<std::pair<int, int>> changed;  // (x, y) pixels that differ
  TDamageBox box;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameDamageCase : public testing::TestWithParam<DamageCase> {};

// The box is the smallest one holding every changed pixel, and afterwards
// what was shown equals the frame, so the next compare starts clean.
TEST_P(FrameDamageCase, BoxHoldsEveryChangeAndShownCatchesUp) {
  TBitmap frame(kW, kH);
  std::vector<TPixel> shown = PixelsOf(frame);
  for (auto [x, y] : GetParam().changed) frame.SetPixel(x, y, 0x123456);
  // This call also brings shown up to date, so the two checks below depend on it running first.
  EXPECT_EQ(TakeDamage(frame, shown), GetParam().box);
  EXPECT_EQ(shown, PixelsOf(frame));
  EXPECT_TRUE(TakeDamage(frame, shown).Empty());
}

// In LaterRowWidensLeft, (4, 1) first sets both Left and Right to 4, then (1, 3) must pull Left
// back to 1, giving {1, 1, 4, 3}.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameDamageCase,
    testing::Values(DamageCase{"Nothing", {}, {}}, DamageCase{"FirstPixel", {{0, 0}}, {0, 0, 0, 0}},
                    DamageCase{"LastPixel", {{kW - 1, kH - 1}}, {kW - 1, kH - 1, kW - 1, kH - 1}},
                    DamageCase{"LaterRowWidensLeft", {{4, 1}, {1, 3}}, {1, 1, 4, 3}},
                    DamageCase{"LaterRowWidensRight", {{1, 0}, {2, 2}, {6, 4}}, {1, 0, 6, 4}},
                    DamageCase{"InnerRowInsideTheBox", {{1, 1}, {3, 2}, {5, 3}}, {1, 1, 5, 3}},
                    DamageCase{"WholeRow", {{0, 2}, {6, 2}}, {0, 2, 6, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameDamage, RandomChangesMatchABruteForceBox) {
  // The fixed seed repeats the same sequence on each run, so a reported round number can be
  // reproduced.
  std::mt19937 random(7);
  TBitmap frame(kW, kH);
  std::vector<TPixel> shown = PixelsOf(frame);
  for (int round = 0; round < 500; ++round) {
    const std::vector<TPixel> before = shown;
    // 0 to 3 writes: a round without any must give an empty box, and writes may hit the same pixel
    // twice.
    const int changes = static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i)
      frame.SetPixel(static_cast<int>(random() % kW), static_cast<int>(random() % kH),
                     random() & 0xFFFFFFu);
    TDamageBox expected;
    // Left and Top start one past the last column and row so the first difference replaces them.
    // Right and Bottom keep their defaults, and a Bottom still negative after the scan means
    // nothing changed.
    expected.Left = kW;
    expected.Top = kH;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (frame.Pixel(x, y) != before[static_cast<std::size_t>(y) * kW + x]) {
          expected.Left = std::min(expected.Left, x);
          expected.Right = std::max(expected.Right, x);
          expected.Top = std::min(expected.Top, y);
          expected.Bottom = std::max(expected.Bottom, y);
        }
    const TDamageBox box = TakeDamage(frame, shown);
    if (expected.Bottom < 0)
      EXPECT_TRUE(box.Empty()) << "round " << round;
    else
      EXPECT_EQ(box, expected) << "round " << round;
    // Stops at the first mismatch, since the next round starts from this copy.
    ASSERT_EQ(shown, PixelsOf(frame)) << "round " << round;
  }
}

// A shown copy of another size (a skin changed under it) gives no box
// rather than reading past either buffer.
TEST(FrameDamage, ShownOfAnotherSizeGivesNothing) {
  TBitmap frame(kW, kH);
  // One row short, 28 pixels against 35, and filled with 1 so that any write into it would show.
  std::vector<TPixel> shown(kW * (kH - 1), 1);
  EXPECT_TRUE(TakeDamage(frame, shown).Empty());
  EXPECT_EQ(shown, std::vector<TPixel>(kW * (kH - 1), 1));
}

}  // namespace
