// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <optional>

class QWindow;

// Asks the X11 window manager to leave the window out of taskbars and
// pagers (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER). A tool window alone
// still gets a taskbar entry in common panels. Call on every show: the state
// is dropped when the window is hidden. Does nothing on other platforms.
void SetSkipTaskbarAndPager(QWindow* window);

// Where the window's top-left corner is on the root window, as the X server
// has it now; nothing on other platforms or when the server does not answer.
// Qt's own idea can lag behind: a window manager that frames the window
// after it was placed may leave Qt with the frame's origin, (0, 0).
std::optional<QPoint> RootPosition(QWindow* window);
