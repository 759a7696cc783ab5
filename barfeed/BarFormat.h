// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/RateText.h"

// The lines a status bar reads: waybar's JSON objects, the i3bar/swaybar
// protocol, or plain text. No Qt; the texts come already translated.

enum class TBarFormat { Waybar, I3bar, Plain };

// "waybar", "i3bar", "plain"; nothing for any other word.
std::optional<TBarFormat> ParseBarFormat(const std::string& word);

// --unit: "auto" (the unit follows the rate), or "k", "M", "G" (either case)
// for a pinned kilo, mega or giga; nothing for any other word.
std::optional<TRateUnit> ParseBarUnit(const std::string& word);

// What one update shows.
struct TBarUpdate {
  std::string Text;       // BarRatesText
  std::string ShortText;  // BarShortText
  std::string Tooltip;    // lines separated by '\n'
  std::vector<std::string> Classes;
  int Percentage = 0;    // 0 to 100
  std::string Instance;  // the interface's name (i3bar's instance)
};

// "↓   12.34 Mbps ↑    0.00 Kbps": each rate in the meter's unit style
// (RateText: K, M or G, two decimals, truncated), right-aligned in a field
// of kBarRateWidth characters, so the whole text keeps one width for every
// rate from 0 up to 999.99 G (100 Gbit/s and beyond), in bits and in bytes.
// With a pinned unit the field is as wide as that unit's text of 100 Gbit/s
// ("100000.00 Mbps", "12500000.00 KB/s"): one width up to there.
inline constexpr int kBarRateWidth = 11;
inline constexpr std::int64_t kBarTopRate = 12'500'000'000;  // 100 Gbit/s, in bytes
int BarRateWidth(bool bits, TRateUnit unit);
std::string BarRatesText(std::int64_t inBytesPerSecond, std::int64_t outBytesPerSecond, bool bits,
                         TRateUnit unit = TRateUnit::Auto);
// The same without padding, for i3bar's short_text: "↓ 12.34 Mbps ↑ 0.00 Kbps".
std::string BarShortText(std::int64_t inBytesPerSecond, std::int64_t outBytesPerSecond, bool bits,
                         TRateUnit unit = TRateUnit::Auto);

// The usage of the full scale (hundredths of a percent) as a whole percent,
// rounded to nearest and kept within 0 to 100.
int BarPercentage(std::int64_t usageHundredths);

// Text as Pango markup shows it as it is: &, < and > as entities.
std::string MarkupEscaped(const std::string& text);
// A JSON string literal of UTF-8 text, quotes included.
std::string JsonString(const std::string& text);

// One waybar line: {"text":…,"tooltip":…,"class":[…],"percentage":N}\n,
// text and tooltip in Pango markup (&, < and > escaped), as waybar reads them.
std::string WaybarLine(const TBarUpdate& update);
// One plain line: the text and '\n'.
std::string PlainLine(const TBarUpdate& update);

// The i3bar protocol's header and the opening of its endless array, with the
// signals that stop and continue the feed.
std::string I3barHeader(int stopSignal, int contSignal);
// One update: an array of one block; every update after the first starts
// with a comma, so what was written so far plus "]" is whole JSON.
std::string I3barUpdate(const TBarUpdate& update, bool first);
// Closes the endless array (the feed ends after one update with --once).
inline constexpr const char* kI3barEnd = "]\n";
