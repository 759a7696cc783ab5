// SPDX-License-Identifier: MIT
#include "barfeed/BarFormat.h"

#include <cstdio>

// Turns option words into format and unit choices, and one TBarUpdate into the exact bytes of a
// waybar, i3bar or plain line. BarRatesText and BarShortText make the texts an update carries; the
// line builders later wrap and escape them. Nothing is remembered between calls, so the caller of
// I3barUpdate has to track which update is the first. A word that matches nothing gives nullopt
// and leaves the refusal to the caller.
std::optional<TBarFormat> ParseBarFormat(const std::string& word) {
  if (word == "waybar") return TBarFormat::Waybar;
  if (word == "i3bar") return TBarFormat::I3bar;
  if (word == "plain") return TBarFormat::Plain;
  return std::nullopt;
}

std::optional<TRateUnit> ParseBarUnit(const std::string& word) {
  if (word == "auto") return TRateUnit::Auto;
  if (word == "k" || word == "K") return TRateUnit::Kilo;
  if (word == "m" || word == "M") return TRateUnit::Mega;
  if (word == "g" || word == "G") return TRateUnit::Giga;
  return std::nullopt;
}

// RateText is ASCII: its length is its width.
int BarRateWidth(bool bits, TRateUnit unit) {
  if (unit == TRateUnit::Auto) return kBarRateWidth;
  return static_cast<int>(RateText(kBarTopRate, bits, unit).size());
}

namespace {

std::string Padded(const std::string& text, int width) {
  const std::size_t w = static_cast<std::size_t>(width);
  // Compared before subtracting, since the sizes are unsigned and would wrap. A text wider than
  // the field is kept whole: the line grows rather than losing digits.
  return text.size() >= w ? text : std::string(w - text.size(), ' ') + text;
}

}  // namespace

std::string BarRatesText(std::int64_t in, std::int64_t out, bool bits, TRateUnit unit) {
  const int width = BarRateWidth(bits, unit);
  return "↓ " + Padded(RateText(in, bits, unit), width) + " ↑ " +
         Padded(RateText(out, bits, unit), width);
}

std::string BarShortText(std::int64_t in, std::int64_t out, bool bits, TRateUnit unit) {
  return "↓ " + RateText(in, bits, unit) + " ↑ " + RateText(out, bits, unit);
}

int BarPercentage(std::int64_t usage) {
  if (usage <= 0) return 0;
  if (usage >= 10000) return 100;
  // Adding half of 100 rounds to nearest: 1249 gives 1299 / 100 = 12, 1250 gives 13. The cut at
  // 10000 above keeps the cast in range.
  return static_cast<int>((usage + 50) / 100);
}

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    // UTF-8 bytes from 0x80 up are negative where char is signed; as unsigned they miss the test
    // for controls and pass through unchanged.
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (u < 0x20 || u == 0x7f) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
          json += escaped;
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

// waybar reads its texts as Pango markup: an interface's name may hold
// '&' or '<'.
std::string MarkupEscaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    // One pass over the source, so the & of an entity just added is not escaped again.
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else
      escaped += c;
  }
  return escaped;
}

std::string WaybarLine(const TBarUpdate& update) {
  std::string line = "{\"text\":" + JsonString(MarkupEscaped(update.Text)) +
                     ",\"tooltip\":" + JsonString(MarkupEscaped(update.Tooltip)) + ",\"class\":[";
  for (std::size_t i = 0; i < update.Classes.size(); ++i)
    line += (i == 0 ? "" : ",") + JsonString(update.Classes[i]);
  return line + "],\"percentage\":" + std::to_string(update.Percentage) + "}\n";
}

std::string PlainLine(const TBarUpdate& update) {
  return update.Text + "\n";
}

std::string I3barHeader(int stopSignal, int contSignal) {
  return "{\"version\":1,\"stop_signal\":" + std::to_string(stopSignal) +
         ",\"cont_signal\":" + std::to_string(contSignal) + ",\"click_events\":false}\n[\n";
}

std::string I3barUpdate(const TBarUpdate& update, bool first) {
  // No markup escaping as in WaybarLine: the block asks for no markup, so its texts are shown
  // character by character.
  return std::string(first ? "" : ",") +
         "[{\"name\":\"zindrel\",\"instance\":" + JsonString(update.Instance) +
         ",\"full_text\":" + JsonString(update.Text) +
         ",\"short_text\":" + JsonString(update.ShortText) + "}]\n";
}
