// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "totals/TotalsReport.h"

// The totals' figures for Prometheus and the tools that scrape its format.
// The names below are kept in every future version, as the JSON's keys are:
//   zindrel_period_bytes{interface,direction,period}   gauge
//   zindrel_history_bytes_total{interface,direction}   counter
//   zindrel_allowance_limit_bytes{interface}           gauge
//   zindrel_allowance_used_bytes{interface}            gauge
//   zindrel_allowance_projected_bytes{interface}       gauge
//   zindrel_allowance_threshold_reached_ratio{interface} gauge
//   zindrel_app_bytes_total{interface,app,direction}   counter (with --apps)
// direction is "received" or "sent", period "today" or "this_month".

enum class TMetricsFormat {
  // OpenMetrics 1.0.0: # TYPE, # UNIT and # HELP, counters named without
  // their _total, # EOF last.
  OpenMetrics,
  // Prometheus's text format 0.0.4, which node_exporter's textfile
  // collector and promtool read: the same series, without # UNIT and # EOF.
  Prometheus,
};

// The media types a scraper is answered with, for each format.
inline constexpr const char* kOpenMetricsContentType =
    "application/openmetrics-text; version=1.0.0; charset=utf-8";
inline constexpr const char* kPrometheusContentType = "text/plain; version=0.0.4; charset=utf-8";

// The report's entries as metrics, "\n"-ended lines. The report needs the
// metrics format in its options (for Ever and the applications).
std::string MetricsText(const TTotalsReport& report, TMetricsFormat format);

// A label's value as both formats write it: the kernel's bytes of a name
// kept where they are UTF-8 and printable, '"' and a line break escaped as
// the formats ask, and any other byte, a backslash included, as the text
// "\xNN" (its backslash escaped: \\xNN), so that the output is always
// valid UTF-8 and two names never give one label.
std::string MetricsLabelValue(const std::string& bytes);
