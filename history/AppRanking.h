// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "history/HistoryTypes.h"
#include "history/TrafficHistory.h"

// A period's applications as the history shows them: the named ones, most
// first, then Other, always last: the interface's total for the period
// less what the named ones moved (never negative), so that the rows add up
// to the interface's total. Other takes in what went by while nobody
// recorded the applications, too.
std::vector<TAppTotal> RankAppTotals(const std::vector<TAppTotal>& stored,
                                     const TTrafficTotals& interfaceTotal);

// The local days [First, Last] ("YYYY-MM-DD") and their span of UTC seconds.
struct TAppPeriod {
  std::string First;
  std::string Last;
  std::int64_t Start = 0;
  std::int64_t End = 0;
};
// The local day, and the local month, that hold utcSeconds.
TAppPeriod AppDayPeriod(std::int64_t utcSeconds);
TAppPeriod AppMonthPeriod(std::int64_t utcSeconds);
