// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "totals/TotalsReport.h"

// Local moments with their offset, so that the hour the clocks repeat is
// told apart: "2024-10-27T02:00+02:00", then "2024-10-27T02:00+01:00".
std::string LocalHourText(std::int64_t utcSeconds);
// The same to the second: "2024-10-27T02:30:00+01:00".
std::string LocalTimeText(std::int64_t utcSeconds);

// The report as one JSON object (the shape the README promises) and as the
// history window's CSV (one line per interface and day), each "\n"-ended.
std::string TotalsJson(const TTotalsReport& report);
std::string TotalsCsv(const TTotalsReport& report);
