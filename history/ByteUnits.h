// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

// A byte count in decimal units, as the meter counts (kilo = 1000), with
// three significant digits: "999 B", "1.23 kB", "45.6 MB", "456 GB",
// "1.00 TB"; beyond that in TB ("12345 TB"). Negative counts read as 0.
std::string FormatBytes(std::int64_t bytes);
