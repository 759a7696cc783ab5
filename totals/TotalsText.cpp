// SPDX-License-Identifier: MIT
#include "totals/TotalsText.h"

#include <cstdio>
#include <ctime>

#include "core/NameText.h"
#include "history/HistoryCsv.h"

namespace {

// Writes a finished report as JSON or CSV for scripts, and local times with their offset from UTC.
// The JSON is put together by hand: small helpers return complete values, and TotalsJson joins
// them with commas and brackets. Names, labels and dates pass through Quoted on the way, while
// byte counts go out as plain integers. The CSV is made by HistoryCsv from the entries' rows.
// Nothing here reads the history, so the figures are those the report already holds.
std::string LocalText(std::int64_t utcSeconds, bool seconds) {
  const std::time_t t = static_cast<std::time_t>(utcSeconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  const long offset = tm.tm_gmtoff;
  // The sign is set aside before dividing, so hours and minutes both stay positive. An offset of
  // -12600 seconds gives 210 minutes and the text "-03:30".
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char text[64];
  if (seconds)
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                  tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d%c%02ld:%02ld", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, offset < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
  return text;
}

// The length of the well-formed UTF-8 sequence at text[at] (0: none).
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  std::uint32_t point = 0;
  return Utf8Sequence(std::string_view(text).substr(at), point);
}

// A JSON string: quotes, backslashes and control characters escaped, and a
// byte that is not UTF-8 (a name is the kernel's bytes) as U+FFFD, so that
// the output is always valid JSON.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  // Advances by whole UTF-8 sequences, so a character of several bytes is copied in one piece.
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto u = static_cast<unsigned char>(c);
    const std::size_t length = Utf8Length(text, at);
    // One bad byte becomes one U+FFFD and the reading goes on at the next byte. Without the step
    // of one the loop would stand still, as the length is 0.
    if (length == 0) {
      out += "\\ufffd";
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out + '"';
}

std::string Int(std::int64_t value) {
  return std::to_string(value);
}

// {"<key>": "<label>", "received": R, "sent": S}
std::string Row(const char* key, const TTotalsRow& row) {
  // Starting from a std::string makes each + join text; two bare literals could not be added. The
  // key is not escaped, so it has to be a plain literal, as the callers here pass.
  return std::string("{\"") + key + "\": " + Quoted(row.Label) +
         ", \"received\": " + Int(row.Bytes.Received) + ", \"sent\": " + Int(row.Bytes.Sent) + "}";
}

// Two digits after the point keep the value right: 7 hundredths give "0.07", not "0.7". The result
// goes into the JSON unquoted, as a number.
std::string Percent(std::int64_t hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(hundredths / 100),
                static_cast<long long>(hundredths % 100));
  return text;
}

std::string AllowanceJson(const TTotalsAllowance& a) {
  std::string thresholds = "[";
  // The comma goes before each threshold but the first, so an empty list comes out as "[]".
  for (std::size_t i = 0; i < a.Allowance.Thresholds.size(); ++i)
    thresholds += (i > 0 ? ", " : "") + Int(a.Allowance.Thresholds[i]);
  thresholds += "]";
  return "{\"limit\": " + Int(a.Use.Limit) + ", \"used\": " + Int(a.Use.Used) +
         ", \"percent\": " + Percent(a.Use.PercentHundredths) +
         ", \"reset_day\": " + Int(a.Allowance.ResetDay) +
         ", \"period_start\": " + Quoted(LocalDateText(a.Period.Start)) +
         ", \"period_end\": " + Quoted(LocalDateText(a.Period.End)) +
         ", \"thresholds\": " + thresholds + ", \"reached\": " + Int(a.Reached) +
         ", \"past_highest\": " + (a.PastHighest ? "true" : "false") +
         ", \"projected\": " + Int(a.Use.Projected) + ", \"days_left\": " + Int(a.Use.DaysLeft) +
         ", \"left_per_day\": " + Int(a.Use.LeftPerDay) + "}";
}

}  // namespace

// Leaves the seconds out, since it labels hours by their start. The offset tells apart the two
// hours of the same name when the clocks go back. Its signature is the one RowsOf takes for a
// label.
std::string LocalHourText(std::int64_t utcSeconds) {
  return LocalText(utcSeconds, false);
}

std::string LocalTimeText(std::int64_t utcSeconds) {
  return LocalText(utcSeconds, true);
}

// Scripts rely on the key names, so renaming one breaks them. The line breaks and spaces between
// values only help people reading it.
std::string TotalsJson(const TTotalsReport& report) {
  std::string json = "{\"version\": 1, \"generated\": " + Quoted(LocalTimeText(report.Now)) +
                     ", \"interfaces\": [";
  for (std::size_t n = 0; n < report.Entries.size(); ++n) {
    const TTotalsEntry& e = report.Entries[n];
    json += n > 0 ? ",\n  " : "\n  ";
    json += "{\"interface\": " + Quoted(PrintableName(e.Name));
    // Only the group has "members", and there the key is present even when the list is empty.
    if (e.Group) {
      json += ", \"members\": [";
      for (std::size_t i = 0; i < e.Members.size(); ++i)
        json += (i > 0 ? ", " : "") + Quoted(PrintableName(e.Members[i]));
      json += "]";
    }
    json += ",\n   \"today\": " + Row("date", e.Today);
    json += ",\n   \"yesterday\": " + Row("date", e.Yesterday);
    json += ",\n   \"this_month\": " + Row("month", e.ThisMonth);
    json += ",\n   \"last_month\": " + Row("month", e.LastMonth);
    // The key is written without an allowance too, as null, so a script can look it up without
    // first testing for it.
    json += ",\n   \"allowance\": " + (e.Allowance ? AllowanceJson(*e.Allowance) : "null");
    // The kind decides both the array's name and the label's key: hours give "hours" with "start",
    // months "months" with "month", days "days" with "date". Without a kind there is no array at
    // all; a kind without rows gives an empty one.
    if (e.RowKind != TTotalsOptions::TRows::None) {
      const bool months = e.RowKind == TTotalsOptions::TRows::Months;
      const bool hours = e.RowKind == TTotalsOptions::TRows::Hours;
      const char* key = hours ? "start" : months ? "month" : "date";
      json += std::string(",\n   \"") + (hours ? "hours" : months ? "months" : "days") + "\": [";
      for (std::size_t i = 0; i < e.Rows.size(); ++i)
        json += (i > 0 ? ",\n     " : "\n     ") + Row(key, e.Rows[i]);
      json += "]";
    }
    json += "}";
  }
  // With no entries the brackets close at once as "[]"; otherwise the closing one stands on its
  // own line.
  json += report.Entries.empty() ? "]}\n" : "\n]}\n";
  return json;
}

// Only the rows are written, so an entry without any adds nothing. That is why EntryOf fills in
// days for CSV when no count was given.
std::string TotalsCsv(const TTotalsReport& report) {
  std::vector<TCsvDay> days;
  for (const TTotalsEntry& e : report.Entries)
    for (const TTotalsRow& r : e.Rows) days.push_back({r.Label, e.Name, r.Bytes});
  return HistoryCsv(days);
}
