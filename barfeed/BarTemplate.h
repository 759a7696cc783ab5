// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/RateText.h"

// --format TEMPLATE: the feed's text as the user lays it out. No Qt.
//
// Fields: {down} {up} {total} (rates, each in the feed's fixed width),
// {today} {today_down} {today_up} {month} (bytes, in kBarBytesWidth; "-"
// while the history has no figures), {interface} and {state} ("up",
// "down" or "gone"). "{{" and "}}" write a brace.

// The state of the link a feed watches.
enum class TLinkState { Up, Down, Gone };
const char* LinkStateName(TLinkState state);
// The kernel's operstate text (/sys/class/net/IF/operstate): "down",
// "lowerlayerdown" and "notpresent" are down; "up", "unknown" (loopback,
// tunnels), "dormant" and "testing" are not.
TLinkState LinkStateFromOperState(const std::string& operstate);

// What one update fills in.
struct TBarFields {
  std::int64_t Down = 0;  // bytes per second
  std::int64_t Up = 0;
  bool Bits = true;
  TRateUnit Unit = TRateUnit::Auto;
  std::optional<std::int64_t> TodayDown, TodayUp, Month;  // bytes; none: no history
  std::string Interface;
  TLinkState State = TLinkState::Up;
};

// FormatBytes' widest text up to 99999 TB (a month of 100 Gbit/s is 32400
// TB): "12345 TB".
inline constexpr int kBarBytesWidth = 8;

// What is wrong with a template: the first unknown field ("{speed}"), a
// "{" that is not closed, or a lone "}"; nothing when it is good.
std::optional<std::string> BarTemplateError(const std::string& templateText);
// The template filled; padded: each field in its fixed width (the text),
// or as it is (i3bar's short_text). A template with an error gives "".
std::string FillBarTemplate(const std::string& templateText, const TBarFields& fields,
                            bool padded = true);
