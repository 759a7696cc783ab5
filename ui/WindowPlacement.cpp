// SPDX-License-Identifier: MIT
#include "ui/WindowPlacement.h"

#include <QRegion>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// How far apart two rectangles are on one axis: 0 when they overlap on it.
std::int64_t Gap(int firstA, int lastA, int firstB, int lastB) {
  // Widened before subtracting, as the difference of two far apart ints may not fit an int. The
  // last coordinates are inclusive: ranges 0 to 9 and 10 to 19 touch and give 1, not 0.
  if (lastA < firstB) return static_cast<std::int64_t>(firstB) - lastA;
  if (lastB < firstA) return static_cast<std::int64_t>(firstA) - lastB;
  return 0;
}

// An axis's start, clamped so that length fits in [first, first + room).
int Fit(int start, int length, int first, int room) {
  // Returning early also keeps clamp's upper bound from falling below its lower one, which would
  // be undefined.
  if (length >= room) return first;
  // With first 0, room 1920 and length 300, a start of 1800 becomes 1620.
  return std::clamp(start, first, first + room - length);
}

}  // namespace

int NearestArea(const QRect& window, const std::vector<QRect>& areas) {
  int best = -1;
  std::int64_t bestOverlap = 0;
  std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const QRect& area = areas[i];
    if (area.isEmpty()) continue;
    const QRect common = area & window;
    const std::int64_t overlap =
        common.isEmpty() ? 0 : static_cast<std::int64_t>(common.width()) * common.height();
    const std::int64_t dx = Gap(window.left(), window.right(), area.left(), area.right());
    const std::int64_t dy = Gap(window.top(), window.bottom(), area.top(), area.bottom());
    const std::int64_t distance = dx * dx + dy * dy;
    // Distance decides only while nothing overlaps; the first overlap beats it. On a tie the
    // earlier area stays.
    if (overlap > bestOverlap || (bestOverlap == 0 && overlap == 0 && distance < bestDistance)) {
      best = static_cast<int>(i);
      bestOverlap = overlap;
      bestDistance = distance;
    }
  }
  return best;
}

QPoint KeepOnScreen(const QRect& window, const std::vector<QRect>& areas) {
  const int nearest = NearestArea(window, areas);
  if (nearest < 0 || window.isEmpty()) return window.topLeft();
  QRegion usable;
  for (const QRect& area : areas) usable += area;
  // Compared with the union of the areas, since a window across two screens lies whole in neither.
  if ((QRegion(window) - usable).isEmpty()) return window.topLeft();
  const QRect& area = areas[static_cast<std::size_t>(nearest)];
  return {Fit(window.x(), window.width(), area.x(), area.width()),
          Fit(window.y(), window.height(), area.y(), area.height())};
}
