// SPDX-License-Identifier: MIT
#pragma once

#include "barfeed/BarCommandLine.h"
#include "core/SettingsLocation.h"

// The feed's whole run: reads the settings at location (never writes
// them), writes one update per interval to standard output until the reader
// goes away (status 0, nothing said), or once with --once. SIGTERM and SIGINT
// end it at once, as they end any filter. With i3bar, its header asks the
// bar to stop the feed with SIGSTOP and to continue it with SIGCONT. The exit
// status: 0, 1 when standard output fails otherwise, 2 when the command
// line's interface is not there.
// A standard output closed at start (`>&-`) would be taken over by the
// first descriptor opened after it (a netlink socket, whose writes fail
// with EINVAL): it is held by /dev/null, and true tells the feed to say so
// and end with status 1. Call before anything opens a descriptor.
bool HoldClosedStdout();
int RunBarFeed(const TBarCommandLine& commandLine, const TSettingsLocation& location,
               bool stdoutClosed = false);
