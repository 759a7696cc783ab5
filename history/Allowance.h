// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "history/LocalCalendar.h"
#include "history/TrafficHistory.h"

// How much of an allowance is used: 0 below 80 %, then 80, then 100.
int AllowanceLevel(std::int64_t used, std::int64_t limit);

// The level to announce now (0: nothing) for the bytes used in the period,
// and the allowance's record of what was announced, updated. Each level is
// announced once per period; a period that starts anew starts from nothing,
// and crossing both levels at once announces 100 only.
int AllowanceToAnnounce(TAllowance& allowance, const TLocalSpan& period, std::int64_t used);
