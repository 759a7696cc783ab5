// SPDX-License-Identifier: MIT
#include "history/Allowance.h"

#include <algorithm>
#include <cctype>

namespace {
// Byte counts multiplied by 100, by 10000 or by a period's seconds can pass 64 bits, so those
// products are formed in 128.
__extension__ using TWide = __int128;

// Cross-multiplied rather than divided, so nothing is rounded: of a limit of 1000 at 80 percent,
// 799 bytes fall short (79900 < 80000) and 800 reach it.
bool Reached(std::int64_t used, std::int64_t limit, int percent) {
  return static_cast<TWide>(used) * 100 >= static_cast<TWide>(limit) * percent;
}

std::int64_t Clamped(TWide value) {
  if (value > INT64_MAX) return INT64_MAX;
  if (value < 0) return 0;
  return static_cast<std::int64_t>(value);
}
}  // namespace

std::optional<std::vector<int>> ParseThresholds(const std::string& text) {
  std::vector<int> values;
  std::size_t at = 0;
  const auto blanks = [&] {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  };
  for (;;) {
    blanks();
    int value = 0;
    std::size_t digits = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
      // At most four digits keep value within 9999, far from int overflow. Leading zeros count as
      // digits: "0080" reads as 80, "00080" is refused.
      if (++digits > 4) return std::nullopt;
      value = value * 10 + (text[at++] - '0');
    }
    if (digits == 0 || value < 1 || value > kMaxThresholdPercent) return std::nullopt;
    values.push_back(value);
    blanks();
    // The end is accepted only right after a value; a comma demands another one, so "80," fails on
    // its missing digits.
    if (at == text.size()) break;
    if (text[at++] != ',') return std::nullopt;
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  // Counted once repeats are gone, so 21 values with one given twice still pass.
  if (values.size() > kMaxThresholds) return std::nullopt;
  return values;
}

std::string ThresholdsText(const std::vector<int>& thresholds) {
  std::string text;
  for (const int t : thresholds) {
    if (!text.empty()) text += ',';
    text += std::to_string(t);
  }
  return text;
}

int AllowanceLevel(std::int64_t used, std::int64_t limit, const std::vector<int>& thresholds) {
  // Without this a limit of 0 would count as reached at every threshold.
  if (limit <= 0 || used <= 0) return 0;
  int level = 0;
  for (const int t : thresholds)
    if (t > level && Reached(used, limit, t)) level = t;
  return level;
}

int AllowanceLevel(std::int64_t used, const TAllowance& allowance) {
  return AllowanceLevel(used, allowance.LimitBytes, allowance.Thresholds);
}

bool AllowancePastHighest(std::int64_t used, const TAllowance& allowance) {
  if (allowance.Thresholds.empty() || allowance.LimitBytes <= 0) return false;
  const int highest = *std::max_element(allowance.Thresholds.begin(), allowance.Thresholds.end());
  return AllowanceLevel(used, allowance) == highest;
}

int AllowanceToAnnounce(TAllowance& allowance, const TLocalSpan& period, std::int64_t used) {
  if (allowance.NotifiedPeriod != period.Start) {
    allowance.NotifiedPeriod = period.Start;
    allowance.NotifiedPercent = 0;
  }
  const int level = AllowanceLevel(used, allowance);
  // With thresholds 80 and 100, a jump from 70 to 105 percent returns 100, and 80 is not announced
  // afterwards. Use that drops and climbs again stays silent too.
  if (level <= allowance.NotifiedPercent) return 0;
  allowance.NotifiedPercent = level;
  return level;
}

TAllowanceUse AllowanceUseOf(const TAllowance& allowance, const TLocalSpan& period,
                             std::int64_t used, std::int64_t nowUtc) {
  TAllowanceUse use;
  use.Used = std::max<std::int64_t>(used, 0);
  use.Limit = allowance.LimitBytes;
  // Adding half the limit rounds to the nearest hundredth: 2 bytes of 3 give 20001 / 3 = 6667, or
  // 66.67 %.
  if (use.Limit > 0)
    use.PercentHundredths =
        Clamped((static_cast<TWide>(use.Used) * 10000 + use.Limit / 2) / use.Limit);
  const std::int64_t length = period.End - period.Start;
  // A moment before the period counts as 0 gone, which also avoids dividing by zero below; one
  // after it counts as the full length, so the projection is then the use itself.
  const std::int64_t gone = std::clamp<std::int64_t>(nowUtc - period.Start, 0, length);
  use.Projected = gone > 0 ? Clamped(static_cast<TWide>(use.Used) * length / gone) : use.Used;
  for (TLocalSpan day = LocalDayOf(std::max(nowUtc, period.Start)); day.Start < period.End;
       day = LocalDayOf(day.End))
    ++use.DaysLeft;
  if (use.DaysLeft > 0 && use.Used < use.Limit)
    use.LeftPerDay = (use.Limit - use.Used) / use.DaysLeft;
  return use;
}
