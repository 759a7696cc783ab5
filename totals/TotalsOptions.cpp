// SPDX-License-Identifier: MIT
#include "totals/TotalsOptions.h"

#include <cctype>

#include "core/Settings.h"

namespace {

using TWhy = TTotalsRefusal::TWhy;

// The false it returns lets a parse step end with "return Refuse(...)". The refusal is replaced
// whole, so a Value from elsewhere cannot linger beside a new Arg.
bool Refuse(TTotalsRefusal& refusal, TWhy why, std::string arg, std::string value = {}) {
  refusal = {why, std::move(arg), std::move(value)};
  return false;
}

// A whole number 1..max written in plain digits.
bool ReadCount(const std::string& text, int max, int& count) {
  // Six digits keep the sum at 999999 or less, so the int below cannot overflow. Leading zeros
  // count towards the six: "000007" reads as 7, "0000007" is refused.
  if (text.empty() || text.size() > 6) return false;
  int value = 0;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
    value = value * 10 + (c - '0');
  }
  // count is written only on success, so a refused text leaves the caller's number as it was.
  if (value < 1 || value > max) return false;
  count = value;
  return true;
}

}  // namespace

// The result tells "--days=" (true, with an empty value) from "--days" (false), where the value
// may still follow as the next argument.
bool SplitOption(const std::string& argument, std::string& name, std::string& value) {
  const std::size_t eq = argument.find('=');
  // The first '=' divides, so "--config=a=b" gives the value "a=b". Without a leading "--" nothing
  // is split: "-h=1" stays one name, which the parser then refuses as unknown.
  if (eq == std::string::npos || argument.rfind("--", 0) != 0) {
    name = argument;
    value.clear();
    return false;
  }
  name = argument.substr(0, eq);
  value = argument.substr(eq + 1);
  return true;
}

// One pass reads the arguments, and the rules about combinations come after it, so the order on
// the command line does not decide what is allowed. The first fault found is the one reported, and
// options may then be partly filled.
bool ParseTotalsOptions(const std::vector<std::string>& arguments, TTotalsOptions& options,
                        TTotalsRefusal& refusal) {
  options = {};
  refusal = {};
  bool json = false, csv = false, openMetrics = false, prometheus = false;
  int rowKinds = 0;
  std::string rowOption;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // A lone "-" and an empty argument count as stray too.
    if (a.size() < 2 || a[0] != '-') return Refuse(refusal, TWhy::Extra, a);
    std::string name, value;
    const bool hasValue = SplitOption(a, name, value);
    // For options that take no value: "--json=1" is refused, with the whole argument as typed.
    const auto flag = [&](bool& target) {
      if (hasValue) return Refuse(refusal, TWhy::UnknownOption, a);
      target = true;
      return true;
    };
    // Moving i on keeps the loop from reading the value as an option. Whatever follows is taken,
    // even with a dash: "--config --json" names a file "--json".
    const auto takeValue = [&]() {
      if (hasValue) return true;
      if (i + 1 >= arguments.size()) return Refuse(refusal, TWhy::MissingValue, name);
      value = arguments[++i];
      return true;
    };
    bool ignored = false;
    if (name == "--totals") {
      if (!flag(ignored)) return false;
    } else if (name == "--help" || name == "-h") {
      if (!flag(options.Help)) return false;
    } else if (name == "--json") {
      if (!flag(json)) return false;
    } else if (name == "--csv") {
      if (!flag(csv)) return false;
    } else if (name == "--openmetrics") {
      if (!flag(openMetrics)) return false;
    } else if (name == "--prometheus") {
      if (!flag(prometheus)) return false;
    } else if (name == "--apps") {
      if (!flag(options.Apps)) return false;
    } else if (name == "--check-allowance") {
      if (!flag(options.CheckAllowance)) return false;
    } else if (name == "--config" || name == "--interface") {
      if (!takeValue()) return false;
      if (value.empty()) return Refuse(refusal, TWhy::EmptyValue, name);
      if (name == "--interface" && IsReservedAdapterName(value) && !IsKnownReservedName(value))
        return Refuse(refusal, TWhy::UnknownName, name, value);
      (name == "--config" ? options.ConfigFile : options.Interface) = value;
    } else if (name == "--days" || name == "--months" || name == "--hours") {
      if (!takeValue()) return false;
      const bool days = name == "--days", months = name == "--months";
      const int max = days ? kMaxTotalsDays : months ? kMaxTotalsMonths : kMaxTotalsHours;
      if (!ReadCount(value, max, options.Count))
        return Refuse(refusal, TWhy::BadCount, name, value);
      using TRows = TTotalsOptions::TRows;
      const TRows rows = days ? TRows::Days : months ? TRows::Months : TRows::Hours;
      // Counts changes of kind, not repeats: "--days 3 --days 7" is accepted and the later 7
      // holds, while "--days 3 --hours 5" makes rowKinds 1 and is refused after the loop.
      if (options.Rows != TRows::None && options.Rows != rows) ++rowKinds;
      options.Rows = rows;
      rowOption = name;
    } else {
      return Refuse(refusal, TWhy::UnknownOption, name);
    }
  }
  // Help passes over the combination rules, so "--help --json --csv" is accepted. A bad argument
  // anywhere still refuses, because the loop has to finish first.
  if (options.Help) return true;
  // The formats in the order the help lists them: the first two given name the refusal.
  std::vector<std::string> formats;
  for (const auto& [given, option] :
       {std::pair{json, "--json"}, std::pair{csv, "--csv"}, std::pair{openMetrics, "--openmetrics"},
        std::pair{prometheus, "--prometheus"}})
    if (given) formats.push_back(option);
  if (formats.size() > 1) return Refuse(refusal, TWhy::Together, formats[0], formats[1]);
  const bool metrics = openMetrics || prometheus;
  // The metrics formats hold the present figures only: no rows.
  if (metrics && options.Rows != TTotalsOptions::TRows::None)
    return Refuse(refusal, TWhy::Together, formats[0], rowOption);
  if (options.Apps && !metrics) return Refuse(refusal, TWhy::AppsAlone, "--apps");
  if (rowKinds > 0) return Refuse(refusal, TWhy::TwoRowKinds, {});
  if (csv && (options.Rows == TTotalsOptions::TRows::Months ||
              options.Rows == TTotalsOptions::TRows::Hours))
    return Refuse(refusal, TWhy::CsvRows, {});
  using TFormat = TTotalsOptions::TFormat;
  // At most one of the four flags is set by now, so the order of this chain decides nothing.
  options.Format = json          ? TFormat::Json
                   : csv         ? TFormat::Csv
                   : openMetrics ? TFormat::OpenMetrics
                   : prometheus  ? TFormat::Prometheus
                                 : TFormat::Table;
  return true;
}
