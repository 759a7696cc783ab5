// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// What "zindrel --totals ..." asks for. Parsed without Qt; the door turns a
// refusal into the line the user reads.
struct TTotalsOptions {
  enum class TFormat { Table, Json, Csv, OpenMetrics, Prometheus };
  enum class TRows { None, Days, Months, Hours };

  bool Help = false;
  std::string ConfigFile;  // --config FILE ("" : the usual settings file)
  std::string Interface;   // --interface NAME ("" : the usual list)
  TFormat Format = TFormat::Table;
  TRows Rows = TRows::None;
  int Count = 0;  // of Rows
  bool CheckAllowance = false;
  bool Apps = false;  // --apps: the applications' series too (the metrics formats)
};

// Why a command line was refused, and the argument concerned as typed.
struct TTotalsRefusal {
  enum class TWhy {
    None,
    UnknownOption,  // Arg: the option
    MissingValue,   // Arg: the option
    BadCount,       // Arg: the option, Value: what followed it
    EmptyValue,     // Arg: the option
    Extra,          // Arg: the stray argument
    Together,       // Arg and Value: two options that exclude each other
    TwoRowKinds,    // more than one of --days, --months, --hours
    CsvRows,        // --csv with --months or --hours
    AppsAlone,      // --apps without --openmetrics or --prometheus
    UnknownName,    // Arg: the option, Value: a ':' name this version does not know
  } Why = TWhy::None;
  std::string Arg, Value;
};

// The largest counts taken: ten years of days or months, a year of hours.
inline constexpr int kMaxTotalsDays = 3660;
inline constexpr int kMaxTotalsMonths = 120;
inline constexpr int kMaxTotalsHours = 8784;

// One argument of the commands' lines as an option's name and, for
// "--option=value", its value: true when the argument held one.
bool SplitOption(const std::string& argument, std::string& name, std::string& value);

// arguments[0] is the program. "--totals" is taken anywhere (the meter
// hands over its whole command line); "--option=value" and "--option
// value" alike. Fills refusal and returns false on a bad command line.
bool ParseTotalsOptions(const std::vector<std::string>& arguments, TTotalsOptions& options,
                        TTotalsRefusal& refusal);
