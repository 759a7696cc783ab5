// SPDX-License-Identifier: MIT
#pragma once

class QWindow;

// Asks the X11 window manager to leave the window out of taskbars and
// pagers (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER). A tool window alone
// still gets a taskbar entry in common panels. Call on every show: the state
// is dropped when the window is hidden. Does nothing on other platforms.
void SetSkipTaskbarAndPager(QWindow* window);
