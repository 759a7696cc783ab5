// SPDX-License-Identifier: MIT
#include "metrics/HistoryMetrics.h"

#include <arpa/inet.h>

#include <optional>

#include "history/TrafficHistory.h"
#include "totals/TotalsReport.h"

// Turns a history file into metrics text by opening it read-only, building a totals report and
// formatting that. When no report comes back, one with just the time and no entries is formatted
// instead. The address parser works apart from this and writes its result only on success.
std::string HistoryMetricsText(const std::string& historyPath,
                               const std::vector<std::string>& excluded, std::int64_t nowUtc,
                               TMetricsFormat format, bool apps) {
  TTotalsOptions options;
  options.Format = format == TMetricsFormat::OpenMetrics ? TTotalsOptions::TFormat::OpenMetrics
                                                         : TTotalsOptions::TFormat::Prometheus;
  options.Apps = apps;
  THistoryStore store(historyPath, THistoryStore::kReadOnly);
  TTotalsShortfall shortfall;
  const std::optional<TTotalsReport> report =
      BuildTotalsReport(store, options, excluded, nowUtc, shortfall);
  return MetricsText(report ? *report : TTotalsReport{nowUtc, {}}, format);
}

bool ParseMetricsAddress(const std::string& text, TMetricsAddress& address) {
  // The last colon divides, since an IPv6 address has colons of its own: "[::1]:9469" gives
  // "[::1]" and "9469".
  const std::size_t colon = text.rfind(':');
  // Five digits at most keep the sum below from overflowing: it ends at 99999, which the range
  // check refuses.
  if (colon == std::string::npos || colon + 1 == text.size() || text.size() - colon - 1 > 5)
    return false;
  unsigned port = 0;
  for (std::size_t i = colon + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    port = port * 10 + static_cast<unsigned>(text[i] - '0');
  }
  if (port > 65535) return false;
  std::string host = text.substr(0, colon);
  // Room for an IPv6 address, the longer kind; the bytes serve the check alone.
  unsigned char bytes[16];
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    if (inet_pton(AF_INET6, host.c_str(), bytes) != 1) return false;
  } else if (inet_pton(AF_INET, host.c_str(), bytes) != 1) {
    return false;
  }
  address = {host, static_cast<std::uint16_t>(port)};
  return true;
}
