// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metrics/MetricsText.h"

// The metrics of a history file, read in one short read-only pass beside
// its writer, as "zindrel --totals" reads it: what a recorder serves.
// excluded: the settings' ExcludedAdapters. A history with no interface
// yet gives no series. Throws EZDError where the file cannot be read.
std::string HistoryMetricsText(const std::string& historyPath,
                               const std::vector<std::string>& excluded, std::int64_t nowUtc,
                               TMetricsFormat format, bool apps);

// "ADDRESS:PORT" of --metrics: a numeric IPv4 address or a bracketed IPv6
// one, and a port 0 to 65535 (0: any free one). False for anything else.
struct TMetricsAddress {
  std::string Address = "127.0.0.1";
  std::uint16_t Port = 9469;
};
bool ParseMetricsAddress(const std::string& text, TMetricsAddress& address);
