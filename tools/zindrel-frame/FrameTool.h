// SPDX-License-Identifier: MIT
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// zindrel-frame SKIN_DIR OUT.bmp [--bytes] [--graph N]
// Loads the skin, composes one frame per sample line read from in (six
// integers: UsageTotal RateTotal UsageIn RateIn UsageOut RateOut), and
// writes the last frame as a 24-bit BMP. Returns the exit status: 0 done,
// 1 the skin or the output failed, 2 bad arguments or a malformed line.
int RunFrameTool(const std::vector<std::string>& args, std::istream& in, std::ostream& err);
