// SPDX-License-Identifier: MIT
#include "ui/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <vector>

namespace {

// A laptop screen, and a taller one to its right.
const QRect kLaptop(0, 0, 1280, 800);
const QRect kRight(1280, 0, 1920, 1080);

struct TPlacementCase {
  const char* Name;
  QRect Window;
  std::vector<QRect> Areas;
  QPoint Expected;
};

const TPlacementCase kPlacementCases[] = {
    {"WhollyOnScreenStays", {100, 100, 126, 29}, {kLaptop}, {100, 100}},
    {"InTheCornerStays", {1154, 771, 126, 29}, {kLaptop}, {1154, 771}},
    // The saved place of a monitor that is gone: the nearest corner.
    {"MonitorGoneComesToTheCorner", {5000, 3000, 126, 29}, {kLaptop}, {1154, 771}},
    {"OffTheLeftEdge", {-50, 200, 126, 29}, {kLaptop}, {0, 200}},
    {"OffTheTopEdge", {300, -10, 126, 29}, {kLaptop}, {300, 0}},
    {"OffTheRightEdge", {1200, 100, 126, 29}, {kLaptop}, {1154, 100}},
    {"OffTheBottomEdge", {100, 790, 126, 29}, {kLaptop}, {100, 771}},
    {"FarAboveAndLeft", {-4000, -900, 126, 29}, {kLaptop}, {0, 0}},
    // Too large for the screen: the top-left corner, where the figures are.
    {"LargerThanTheScreen", {300, 200, 2000, 1000}, {kLaptop}, {0, 0}},
    {"WiderThanTheScreenOnly", {50, 100, 1500, 29}, {kLaptop}, {0, 100}},
    // A panel takes the bottom 24 pixels, or a side bar the left 48.
    {"AboveABottomPanel", {100, 760, 126, 29}, {{0, 0, 1280, 776}}, {100, 747}},
    {"BesideALeftBar", {10, 100, 126, 29}, {{48, 0, 1232, 800}}, {48, 100}},
    {"WhollyOnTheSecondScreenStays", {1500, 500, 126, 29}, {kLaptop, kRight}, {1500, 500}},
    // Across the seam of two screens, every pixel shows: the user's choice.
    {"AcrossTwoScreensStays", {1220, 100, 126, 29}, {kLaptop, kRight}, {1220, 100}},
    {"OffTheSecondScreensBottom", {2000, 1070, 126, 29}, {kLaptop, kRight}, {2000, 1051}},
    // Below the shorter screen: onto the screen that holds most of it.
    {"MostlyOnTheTallerScreen", {1250, 790, 126, 29}, {kLaptop, kRight}, {1280, 790}},
    // On no screen: the nearest one, the right-hand one here.
    {"NowhereGoesToTheNearestScreen", {5000, 3000, 126, 29}, {kLaptop, kRight}, {3074, 1051}},
    {"NoScreenLeavesItAlone", {5000, 3000, 126, 29}, {}, {5000, 3000}},
};

class PlacementTable : public testing::TestWithParam<TPlacementCase> {};

TEST_P(PlacementTable, KeepsTheWholeWindowOnAScreen) {
  const TPlacementCase& row = GetParam();
  const QPoint at = KeepOnScreen(row.Window, row.Areas);
  EXPECT_EQ(at, row.Expected) << at.x() << "," << at.y();
  // Whatever the row, a window that fits the screens ends up whole on them.
  QRegion usable;
  for (const QRect& area : row.Areas) usable += area;
  const bool fits =
      row.Window.width() <= kLaptop.width() && row.Window.height() <= kLaptop.height();
  if (fits && !row.Areas.empty()) {
    EXPECT_TRUE((QRegion(QRect(at, row.Window.size())) - usable).isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, PlacementTable, testing::ValuesIn(kPlacementCases),
                         [](const auto& info) { return info.param.Name; });

TEST(WindowPlacement, NearestAreaPrefersOverlapThenDistance) {
  EXPECT_EQ(NearestArea({1250, 790, 126, 29}, {kLaptop, kRight}), 1);
  EXPECT_EQ(NearestArea({-300, 400, 126, 29}, {kLaptop, kRight}), 0);
  EXPECT_EQ(NearestArea({10, 10, 5, 5}, {}), -1);
  // An empty area (a screen being switched off) is never chosen.
  EXPECT_EQ(NearestArea({10, 10, 5, 5}, {QRect(), kRight}), 1);
}

}  // namespace
