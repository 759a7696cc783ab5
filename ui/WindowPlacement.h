// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <vector>

// Keeping a window where the user can reach it, given the screens' usable
// areas (each screen's available geometry, in desktop pixels).

// The index of the area nearest to window: the one it overlaps most, else
// the one the shortest way off; -1 when there is none.
int NearestArea(const QRect& window, const std::vector<QRect>& areas);

// Where window's top-left corner goes so that all of it shows. A window
// that shows whole already (also across two screens side by side) stays;
// any other moves the least way into the nearest area. One larger than the
// area keeps its top-left corner there, the part that holds the figures.
QPoint KeepOnScreen(const QRect& window, const std::vector<QRect>& areas);
