// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// "zindrel --allowance NAME ...": sets or clears an interface's monthly
// allowance (or all physical interfaces', NAME ":physical") in the history,
// by the history window's rules and in its table. A meter or recorder that
// runs takes it up at its next flush. Exit statuses as "zindrel --totals".

// What the command line asks for. Parsed without Qt.
struct TAllowanceOptions {
  bool Help = false;
  std::string ConfigFile;  // --config FILE
  std::string Interface;   // --allowance NAME
  bool Clear = false;
  std::optional<std::int64_t> LimitBytes;
  std::optional<int> ResetDay;
  std::optional<std::vector<int>> Thresholds;
};

// The window's range for a limit: 0.1 GB to a million GB.
inline constexpr std::int64_t kMinAllowanceBytes = 100'000'000;
inline constexpr std::int64_t kMaxAllowanceBytes = 1'000'000'000'000'000;

// Why a command line was refused, and the argument concerned as typed.
struct TAllowanceRefusal {
  enum class TWhy {
    None,
    UnknownOption,  // Arg: the option
    MissingValue,   // Arg: the option
    EmptyValue,     // Arg: the option
    Extra,          // Arg: the stray argument
    BadLimit,       // Arg, Value
    BadDay,         // Arg, Value
    BadThresholds,  // Arg, Value
    WithTotals,     // --totals beside it: that one only reads
    ClearAndSet,    // --clear with --limit, --reset-day or --thresholds
    Incomplete,     // neither --clear nor both --limit and --reset-day
  } Why = TWhy::None;
  std::string Arg, Value;
};

// arguments[0] is the program; "--allowance" is taken anywhere.
bool ParseAllowanceOptions(const std::vector<std::string>& arguments, TAllowanceOptions& options,
                           TAllowanceRefusal& refusal);

// Whether the command line asks for --allowance (so this runs, not the totals).
bool AsksForAllowance(const std::vector<std::string>& arguments);

// As RunTotals: fills out (one line saying what now stands) and err (one
// line) and returns the exit status. Needs a QCoreApplication.
int RunAllowance(const std::vector<std::string>& arguments, const std::string& meterPath,
                 std::string& out, std::string& err);
