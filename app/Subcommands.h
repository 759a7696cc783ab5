// SPDX-License-Identifier: MIT
#pragma once

// The commands that need no display run as programs of their own beside
// the meter, which load no widgets: `zindrel --bar FORMAT` is zindrel-bar,
// `zindrel --totals` and `zindrel --allowance` are zindrel-totals, `zindrel
// --record` is zindrel-record. They get the same arguments.

// Which helper program the arguments ask for (nullptr: none, the meter
// runs). An option counts up to a "--" only, as typed ("--bar", "-bar" or
// "--bar=FORMAT").
const char* SubcommandProgram(int argc, char** argv);

// When the arguments ask for a helper, replaces this process with it, found
// beside this executable (links resolved); where it cannot be started,
// says so on stderr and returns kExitSubcommandMissing. -1: no helper asked
// for.
int RunSubcommand(int argc, char** argv);

inline constexpr int kExitSubcommandMissing = 1;
