// SPDX-License-Identifier: MIT
#include "recorder/RecordMetrics.h"

#include <QCoreApplication>
#include <ctime>

namespace {

// Handles --metrics from argument list to running endpoint. TakeMetricsOption removes the option
// before the command line is parsed and only notes a bad value, so that the caller can refuse it
// once the language is known. ServeRecordMetrics then starts an endpoint that reads the history
// file for each text it makes, sharing no state with the recorder but that file. The remaining
// functions build the messages, translated at the time of the call.
QString Tr(const char* text) {
  return QCoreApplication::translate("TRecordCommandLine", text);
}

}  // namespace

TRecordMetrics TakeMetricsOption(QStringList& arguments) {
  TRecordMetrics metrics;
  // i moves on only past arguments that stay; after a removal the next one already stands at i.
  // Starting at 1 spares the program's name.
  for (qsizetype i = 1; i < arguments.size();) {
    const QString& a = arguments[i];
    // The single-dash spelling too, as the parser takes long options.
    const bool bare = a == QLatin1String("--metrics") || a == QLatin1String("-metrics");
    const bool joined =
        a.startsWith(QLatin1String("--metrics=")) || a.startsWith(QLatin1String("-metrics="));
    if (!bare && !joined) {
      ++i;
      continue;
    }
    metrics.Wanted = true;
    QString value;
    bool hasValue = joined;
    // Copied before removeAt, since a refers into the list and would no longer name this argument
    // afterwards.
    if (joined) value = a.mid(a.indexOf(QLatin1Char('=')) + 1);
    arguments.removeAt(i);
    if (bare && i < arguments.size() && !arguments[i].startsWith(QLatin1Char('-'))) {
      value = arguments[i];
      hasValue = true;
      arguments.removeAt(i);
    }
    // When the option is repeated the last address counts, and a bare one goes back to the
    // default. '--metrics=' has a value, the empty one, and goes to the parser.
    if (!hasValue) {
      metrics.Address = {};
    } else if (!ParseMetricsAddress(value.toStdString(), metrics.Address)) {
      // Stays set even if a later --metrics has a good value.
      metrics.Bad = true;
      metrics.BadValue = value;
    }
  }
  return metrics;
}

std::unique_ptr<TMetricsEndpoint> ServeRecordMetrics(const TRecordMetrics& metrics,
                                                     const std::string& historyPath,
                                                     const std::vector<std::string>& excluded,
                                                     std::string& error) {
  // The figures as the history holds them at the recorder's last flush,
  // read beside it in one short read-only pass on the endpoint's thread.
  auto endpoint = std::make_unique<TMetricsEndpoint>([historyPath, excluded](TMetricsFormat f) {
    // The path and the excluded list are captured by value, because this runs on another thread
    // after the function has returned.
    return HistoryMetricsText(historyPath, excluded, static_cast<std::int64_t>(std::time(nullptr)),
                              f, false);
  });
  // On failure the endpoint is destroyed here and error keeps the reason for the caller.
  if (!endpoint->Start(metrics.Address.Address, metrics.Address.Port, error)) return nullptr;
  return endpoint;
}

QString MetricsAddressText(const TMetricsAddress& address, std::uint16_t port) {
  const QString host = QString::fromStdString(address.Address);
  // A host with colons is an IPv6 address and needs brackets to set off the port: ::1 and 9469
  // give [::1]:9469.
  return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) +
         QLatin1Char(':') + QString::number(port);
}

QString MetricsRefusal(const TRecordMetrics& metrics) {
  return Tr(QT_TRANSLATE_NOOP("TRecordCommandLine",
                              "'--metrics' の値 '%1' は ADDRESS:PORT (数字のアドレスとポート) "
                              "ではありません。"))
      .arg(metrics.BadValue);
}

QString MetricsServedText(const QString& where) {
  return Tr(QT_TRANSLATE_NOOP("TRecordCommandLine",
                              "通信量の数値を http://%1/metrics で提供しています。"))
      .arg(where);
}

QString MetricsUnservedText(const TRecordMetrics& metrics, const QString& why) {
  // Shows the port asked for, as no endpoint exists to report one.
  return Tr(QT_TRANSLATE_NOOP("TRecordCommandLine", "%1 で数値を提供できません: %2"))
      .arg(MetricsAddressText(metrics.Address, metrics.Address.Port), why);
}
