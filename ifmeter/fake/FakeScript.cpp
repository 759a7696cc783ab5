// SPDX-License-Identifier: MIT
#include "ifmeter/fake/FakeScript.h"

#include <charconv>

namespace ifmeter {

namespace {

// Turns the text of a script into a list of interfaces and their counters. ParseFakeScript goes
// line by line, splits each with SplitFields and hands numbers, addresses and steps to small
// parsers that return false on bad input; the first failure ends the parse. Interfaces and
// counters may come in either order, because their names are matched only after the last line.
// Fields are views into the caller's text, so names are copied into strings before they are kept.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Succeeds only when the whole text is one number: "", "12x", "+5" and values outside T's range
// fail. T sets the range, 64 bits for SPEED and 32 for MTU.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

bool ParseAddress(std::string_view text, uint8_t (&address)[6]) {
  // "-" leaves the address as it was, all zeros in a new TScriptInterface.
  if (text == "-") return true;
  if (text.size() != 17) return false;
  for (int i = 0; i < 6; ++i) {
    // Six pairs and five colons make the 17 characters. Pair i starts at i * 3 with its colon just
    // before: for i = 2 the pair is at 6 and the colon at 5.
    if (i > 0 && text[static_cast<size_t>(i) * 3 - 1] != ':') return false;
    const std::string_view pair = text.substr(static_cast<size_t>(i) * 3, 2);
    const auto [ptr, ec] = std::from_chars(pair.data(), pair.data() + 2, address[i], 16);
    // Reading "a:" would stop after one digit without an error, so the end is checked as well.
    if (ec != std::errc() || ptr != pair.data() + 2) return false;
  }
  return true;
}

bool ParseStep(std::string_view text, std::pair<int64_t, int64_t>& step) {
  // Splits at the first comma, so "1,2,3" leaves "2,3" for the second number and fails.
  const size_t comma = text.find(',');
  return comma != std::string_view::npos && ParseNumber(text.substr(0, comma), step.first) &&
         ParseNumber(text.substr(comma + 1), step.second);
}

}  // namespace

// The pointer leads into Counters and holds only until that vector changes.
const TScriptCounters* TFakeScript::CountersOf(std::string_view name) const {
  for (const auto& [owner, counters] : Counters)
    if (owner == name) return &counters;
  return nullptr;
}

bool ParseFakeScript(std::string_view text, TFakeScript& script, std::string& error) {
  script = TFakeScript{};
  int lineNumber = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  while (!text.empty()) {
    // Counted before blank and comment lines are skipped, so messages give the line as an editor
    // shows it.
    ++lineNumber;
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    // A # starts a comment anywhere in the line, so no field can contain one.
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> f = SplitFields(line);
    if (f.empty()) continue;

    if (f[0] == "if") {
      TScriptInterface item;
      if (f.size() != 5) return fail("expected: if NAME MAC SPEED MTU");
      if (f[1].size() > 15) return fail("interface name longer than 15 bytes");
      item.Name = std::string(f[1]);
      if (!ParseAddress(f[2], item.Address))
        return fail("bad MAC address (aa:bb:cc:dd:ee:ff or -)");
      if (!ParseNumber(f[3], item.Speed) || !ParseNumber(f[4], item.MTU))
        return fail("SPEED must be a 64-bit and MTU a 32-bit integer");
      for (const TScriptInterface& other : script.Interfaces)
        if (other.Name == item.Name) return fail("interface listed twice: " + item.Name);
      script.Interfaces.push_back(item);
      continue;
    }

    TScriptCounters counters;
    if (f[0] == "rate") {
      if (f.size() != 4 && f.size() != 6)
        return fail("expected: rate NAME IN_BPS OUT_BPS [IN_START OUT_START]");
      counters.Kind = TScriptCounters::TKind::Rate;
      if (!ParseNumber(f[2], counters.InRate) || !ParseNumber(f[3], counters.OutRate) ||
          counters.InRate < 0 || counters.OutRate < 0)
        return fail("rates must be integers of 0 or more");
      if (f.size() == 6 &&
          (!ParseNumber(f[4], counters.InStart) || !ParseNumber(f[5], counters.OutStart)))
        return fail("start values must be 64-bit integers");
    } else if (f[0] == "steps") {
      // Three fields at the least, so a parsed Steps list is not empty.
      if (f.size() < 3) return fail("expected: steps NAME IN,OUT ...");
      counters.Kind = TScriptCounters::TKind::Steps;
      for (size_t i = 2; i < f.size(); ++i) {
        std::pair<int64_t, int64_t> step;
        if (!ParseStep(f[i], step)) return fail("bad step (IN,OUT): " + std::string(f[i]));
        counters.Steps.push_back(step);
      }
    } else {
      return fail("unknown statement: " + std::string(f[0]));
    }
    // Both branches above checked the number of fields, so f[1] exists here.
    if (script.CountersOf(f[1]) != nullptr)
      return fail("counters given twice for " + std::string(f[1]));
    script.Counters.emplace_back(std::string(f[1]), std::move(counters));
  }
  // Counters for an interface the script does not list are almost surely a typo.
  for (const auto& [name, counters] : script.Counters) {
    bool listed = false;
    for (const TScriptInterface& item : script.Interfaces) listed = listed || item.Name == name;
    if (!listed) {
      // Does not go through fail, whose line number would be that of the last line read.
      error = "counters for an interface without an if line: " + name;
      return false;
    }
  }
  return true;
}

}  // namespace ifmeter
