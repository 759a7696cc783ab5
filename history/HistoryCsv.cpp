// SPDX-License-Identifier: MIT
#include "history/HistoryCsv.h"

#include "core/NameText.h"

namespace {

// Doubles inner quotes and wraps the whole, so a"b becomes "a""b"; text without special characters
// passes unchanged.
std::string Field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

std::string HistoryCsv(const std::vector<TCsvDay>& days) {
  std::string csv = "date,interface,received_bytes,sent_bytes\n";
  for (const TCsvDay& d : days) {
    // Field runs last, on what PrintableName returns, so a comma or quote in that result is still
    // quoted.
    csv += Field(d.Date) + ',' + Field(PrintableName(d.Interface)) + ',' +
           std::to_string(d.Bytes.Received) + ',' + std::to_string(d.Bytes.Sent) + '\n';
  }
  return csv;
}
