// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "metrics/HistoryMetrics.h"
#include "metrics/MetricsEndpoint.h"

// `zindrel --record --metrics [ADDRESS:PORT]`: the recorder's history
// served to Prometheus. Off unless asked; 127.0.0.1:9469 when no address
// is given, so that any other address is one the user named.
struct TRecordMetrics {
  bool Wanted = false;
  TMetricsAddress Address;
  bool Bad = false;  // the value (BadValue) is not ADDRESS:PORT
  QString BadValue;
};

// Takes --metrics, --metrics=ADDRESS:PORT and --metrics ADDRESS:PORT (a
// next word not starting with '-') out of arguments, before the rest is
// parsed: its value is optional, which the parser cannot express.
TRecordMetrics TakeMetricsOption(QStringList& arguments);

// Serves the history at path (read-only, beside the writer) on its own
// thread; nullptr and the reason in error where it cannot listen.
std::unique_ptr<TMetricsEndpoint> ServeRecordMetrics(const TRecordMetrics& metrics,
                                                     const std::string& historyPath,
                                                     const std::vector<std::string>& excluded,
                                                     std::string& error);

// "127.0.0.1:9469", "[::1]:9469".
QString MetricsAddressText(const TMetricsAddress& address, std::uint16_t port);

// The lines the recorder says, in the language in use: a bad value, the
// address served, and why the address cannot be served.
QString MetricsRefusal(const TRecordMetrics& metrics);
QString MetricsServedText(const QString& where);
QString MetricsUnservedText(const TRecordMetrics& metrics, const QString& why);
