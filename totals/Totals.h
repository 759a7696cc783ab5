// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "zindrel --totals": the traffic history for people and scripts, read
// beside a running meter without disturbing it. The whole output is made
// before any of it is written, so a failure never leaves half of it.

// Exit statuses, one meaning each.
inline constexpr int kTotalsOk = 0;
inline constexpr int kTotalsNoHistory = 1;      // no database, nothing in it, or not that interface
inline constexpr int kTotalsUsage = 2;          // a bad command line
inline constexpr int kTotalsAllowancePast = 3;  // --check-allowance: past its highest threshold
inline constexpr int kTotalsUnreadable = 4;     // the database cannot be read
inline constexpr int kTotalsOutputFailed = 5;   // standard output could not be written

// arguments[0] is the program. meterPath: the meter's executable, whose
// folder and name decide where the settings (and so the history) live, as
// the meter decides it. Fills out (standard output) and err (one line,
// standard error) and returns the exit status. The texts for people speak
// the meter's language; needs a QCoreApplication.
int RunTotals(const std::vector<std::string>& arguments, const std::string& meterPath,
              std::int64_t nowUtc, std::string& out, std::string& err);
