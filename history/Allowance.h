// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/LocalCalendar.h"
#include "history/TrafficHistory.h"

// An allowance's thresholds are whole percentages of its limit, 1 to
// 1000, kept ascending and each once: "80,100" by default, "50,80,90,100"
// for a closer watch.
inline constexpr int kMaxThresholdPercent = 1000;
inline constexpr std::size_t kMaxThresholds = 20;

// "50, 80,90,100" (commas, blanks around them) in any order, a value given
// twice once; nullopt for anything else (empty, a value out of range, more
// than kMaxThresholds values).
std::optional<std::vector<int>> ParseThresholds(const std::string& text);
// "50,80,90,100".
std::string ThresholdsText(const std::vector<int>& thresholds);

// The highest threshold that used has reached (0: none), of thresholds
// ascending.
int AllowanceLevel(std::int64_t used, std::int64_t limit, const std::vector<int>& thresholds);
// The same against the allowance's own thresholds.
int AllowanceLevel(std::int64_t used, const TAllowance& allowance);
// Whether used has reached the allowance's highest threshold.
bool AllowancePastHighest(std::int64_t used, const TAllowance& allowance);

// The threshold to announce now (0: nothing) for the bytes used in the
// period, and the allowance's record of what was announced, updated. Each
// threshold is announced once per period; a period that starts anew starts
// from nothing, and crossing several at once announces the highest only.
int AllowanceToAnnounce(TAllowance& allowance, const TLocalSpan& period, std::int64_t used);

// Where an allowance stands at a moment of its period.
struct TAllowanceUse {
  std::int64_t Used = 0;
  std::int64_t Limit = 0;
  // Hundredths of a percent of the limit used (12345: 123.45 %).
  std::int64_t PercentHundredths = 0;
  // The bytes the period ends with if it goes on as it went so far: used
  // times the period's length over its time gone by.
  std::int64_t Projected = 0;
  // The local days left in the period, today included, and the bytes each
  // may use to stay within the limit (0 once it is reached).
  int DaysLeft = 0;
  std::int64_t LeftPerDay = 0;
};

TAllowanceUse AllowanceUseOf(const TAllowance& allowance, const TLocalSpan& period,
                             std::int64_t used, std::int64_t nowUtc);
