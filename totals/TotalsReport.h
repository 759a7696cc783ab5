// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/Allowance.h"
#include "history/LocalCalendar.h"
#include "history/TrafficHistory.h"
#include "totals/TotalsOptions.h"

// The figures "zindrel --totals" shows, read from the history in one go,
// before anything is written out. Local time throughout.

// One span's bytes: a day, a month or an hour.
struct TTotalsRow {
  TLocalSpan Span;
  std::string Label;  // "YYYY-MM-DD", "YYYY-MM", or the hour's start
  TTrafficTotals Bytes;
};

struct TTotalsAllowance {
  TAllowance Allowance;
  TLocalSpan Period;
  TAllowanceUse Use;
  int Reached = 0;  // the highest threshold reached (0: none)
  bool PastHighest = false;
};

// One interface by name (the stored interfaces of that name added up, as
// the view traffic_by_hour does), or all physical interfaces as one.
struct TTotalsEntry {
  std::string Name;  // the interface's name, or kAllPhysicalName
  bool Group = false;
  std::vector<std::string> Members;  // of the group, by name
  TTotalsRow Today, Yesterday, ThisMonth, LastMonth;
  std::optional<TTotalsAllowance> Allowance;
  // --days, --months or --hours (the CSV's days: 30 unless --days), oldest first.
  TTotalsOptions::TRows RowKind = TTotalsOptions::TRows::None;
  std::vector<TTotalsRow> Rows;
  // The metrics formats: everything the history holds of it, and with
  // --apps today's applications, ranked, Other last (see history/AppRanking.h).
  TTrafficTotals Ever;
  std::vector<TAppTotal> AppsToday;
};

struct TTotalsReport {
  std::int64_t Now = 0;
  std::vector<TTotalsEntry> Entries;
};

// Why there is no report.
struct TTotalsShortfall {
  enum class TWhy {
    None,
    Empty,            // the history holds no interface yet
    NoSuchInterface,  // --interface names none it holds
  } Why = TWhy::None;
};

// The report of the interfaces options ask for: --interface's one, else
// every interface stored as physical (every one where none is), those with
// an allowance, and all physical interfaces where that group has one.
// excluded: the names the settings leave out of all physical interfaces.
// Throws EZDError where the database cannot be read.
std::optional<TTotalsReport> BuildTotalsReport(THistoryStore& store, const TTotalsOptions& options,
                                               const std::vector<std::string>& excluded,
                                               std::int64_t nowUtc, TTotalsShortfall& shortfall);
