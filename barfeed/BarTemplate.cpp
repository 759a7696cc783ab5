// SPDX-License-Identifier: MIT
#include "barfeed/BarTemplate.h"

#include <limits>

#include "barfeed/BarFormat.h"
#include "history/ByteUnits.h"

namespace {

std::string Padded(const std::string& text, int width, bool padded) {
  const std::size_t w = static_cast<std::size_t>(width);
  // Text at or past the width is returned uncut, which also keeps the unsigned subtraction from
  // wrapping.
  return !padded || text.size() >= w ? text : std::string(w - text.size(), ' ') + text;
}

// Rates stop below the point where their sum would wrap.
std::int64_t Sum(std::int64_t a, std::int64_t b) {
  // Tested by subtraction, as a + b could itself overflow; this needs b not to be negative. With a
  // at the maximum and b = 1 the result stays at the maximum.
  return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max()
                                                          : a + b;
}

std::string Bytes(const std::optional<std::int64_t>& bytes, bool padded) {
  // An absent count fills the same field as a present one: padded, "-" gets seven spaces before
  // it.
  return Padded(bytes ? FormatBytes(*bytes) : std::string("-"), kBarBytesWidth, padded);
}

// The value of field, or nothing for an unknown one.
std::optional<std::string> Field(const std::string& name, const TBarFields& f, bool padded) {
  const int width = BarRateWidth(f.Bits, f.Unit);
  const auto rate = [&](std::int64_t value) {
    return Padded(RateText(value, f.Bits, f.Unit), width, padded);
  };
  if (name == "down") return rate(f.Down);
  if (name == "up") return rate(f.Up);
  // Summed before formatting, so truncation happens once: 62 and 62 B/s pinned to Kbps show 0.49
  // each but 0.99 in total.
  if (name == "total") return rate(Sum(f.Down, f.Up));
  if (name == "today_down") return Bytes(f.TodayDown, padded);
  if (name == "today_up") return Bytes(f.TodayUp, padded);
  if (name == "today")
    return Bytes(
        f.TodayDown && f.TodayUp ? std::optional(Sum(*f.TodayDown, *f.TodayUp)) : std::nullopt,
        padded);
  if (name == "month") return Bytes(f.Month, padded);
  // The name and the state have no fixed width and ignore padded.
  if (name == "interface") return f.Interface;
  if (name == "state") return std::string(LinkStateName(f.State));
  return std::nullopt;
}

// Walks the template: literal text and fields in turn; the first fault
// stops it and is told.
template <typename TLiteral, typename TField>
std::optional<std::string> Walk(const std::string& t, TLiteral literal, TField field) {
  for (std::size_t i = 0; i < t.size();) {
    // Doubled braces are tried first, or "{{" would be taken for the start of a field. At the last
    // character compare sees just one and does not match.
    if (t.compare(i, 2, "{{") == 0 || t.compare(i, 2, "}}") == 0) {
      literal(std::string(1, t[i]));
      i += 2;
    } else if (t[i] == '}') {
      return std::string("}");
    } else if (t[i] == '{') {
      // The name runs to the first "}", so "{a{b}" is reported as one unknown field.
      const std::size_t end = t.find('}', i + 1);
      if (end == std::string::npos) return t.substr(i);
      if (!field(t.substr(i + 1, end - i - 1))) return t.substr(i, end - i + 1);
      i = end + 1;
    } else {
      const std::size_t next = t.find_first_of("{}", i);
      // t[i] is no brace here, so stop lies past i and the loop moves on.
      const std::size_t stop = next == std::string::npos ? t.size() : next;
      literal(t.substr(i, stop - i));
      i = stop;
    }
  }
  return std::nullopt;
}

}  // namespace

const char* LinkStateName(TLinkState state) {
  switch (state) {
    case TLinkState::Down:
      return "down";
    case TLinkState::Gone:
      return "gone";
    case TLinkState::Up:
      break;
  }
  return "up";
}

TLinkState LinkStateFromOperState(const std::string& operstate) {
  // A sysfs value ends in a newline: "down\n" has to become "down" to match below.
  std::string word = operstate;
  while (!word.empty() && (word.back() == '\n' || word.back() == ' ')) word.pop_back();
  if (word == "down" || word == "lowerlayerdown" || word == "notpresent") return TLinkState::Down;
  return TLinkState::Up;
}

std::optional<std::string> BarTemplateError(const std::string& templateText) {
  // Default values will do, since what counts is whether Field knows the name. Sharing Walk and
  // Field with FillBarTemplate keeps the check and the filling in agreement.
  const TBarFields none;
  return Walk(
      templateText, [](const std::string&) {},
      [&](const std::string& name) { return Field(name, none, false).has_value(); });
}

std::string FillBarTemplate(const std::string& templateText, const TBarFields& fields,
                            bool padded) {
  std::string text;
  const std::optional<std::string> error = Walk(
      templateText, [&](const std::string& piece) { text += piece; },
      [&](const std::string& name) {
        const std::optional<std::string> value = Field(name, fields, padded);
        if (value) text += *value;
        return value.has_value();
      });
  // Pieces gathered before a fault are dropped, so no half-filled text is returned.
  return error ? std::string() : text;
}
