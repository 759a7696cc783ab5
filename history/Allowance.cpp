// SPDX-License-Identifier: MIT
#include "history/Allowance.h"

namespace {
__extension__ using TWide = __int128;
}  // namespace

int AllowanceLevel(std::int64_t used, std::int64_t limit) {
  if (limit <= 0 || used <= 0) return 0;
  const TWide u = used;
  const TWide l = limit;
  if (u * 100 >= l * 100) return 100;
  if (u * 100 >= l * 80) return 80;
  return 0;
}

int AllowanceToAnnounce(TAllowance& allowance, const TLocalSpan& period, std::int64_t used) {
  if (allowance.NotifiedPeriod != period.Start) {
    allowance.NotifiedPeriod = period.Start;
    allowance.NotifiedPercent = 0;
  }
  const int level = AllowanceLevel(used, allowance.LimitBytes);
  if (level <= allowance.NotifiedPercent) return 0;
  allowance.NotifiedPercent = level;
  return level;
}
