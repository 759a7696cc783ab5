// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "history/HistoryTypes.h"

// One line of an exported history: a local date ("YYYY-MM-DD"), the
// interface's name and its bytes that day.
struct TCsvDay {
  std::string Date;
  std::string Interface;
  TTrafficTotals Bytes;
};

// The header "date,interface,received_bytes,sent_bytes" and one line per
// day, "\n"-ended; a field holding a comma, a quote or a line break is
// quoted as RFC 4180 says.
std::string HistoryCsv(const std::vector<TCsvDay>& days);
