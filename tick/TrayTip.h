// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "measure/LinkSum.h"

// What the tray icon's tooltip tells: the interface and its current rates.

// One member of all physical interfaces, under the summed line.
struct TTrayTipMember {
  QString Name;
  std::int64_t RateIn = 0;  // bytes per second
  std::int64_t RateOut = 0;

  bool operator==(const TTrayTipMember&) const = default;
};

struct TTrayTipParts {
  QString Interface;        // empty: no interface is being watched
  std::int64_t RateIn = 0;  // bytes per second
  std::int64_t RateOut = 0;
  bool UnitBps = true;          // the meter's unit style
  QString Today;                // today's totals, a line of its own; empty: none
  bool NetworkFollowed = true;  // false: a line says the network is not followed
  QString Settings = {};        // SettingsFileName's; empty: the usual file
  // All physical interfaces: Interface is ignored, the first line is their
  // sum, and each member has a line below it (none: there is no member).
  bool Group = false;
  std::vector<TTrayTipMember> Members = {};
  // A line below the rates (the router: how it is asked, or why it gives
  // no data).
  QString Detail = {};

  bool operator==(const TTrayTipParts&) const = default;
};

// "Zindrel — wlan0 ↓ 12.34 Mbps ↑ 1.02 Mbps", in the language in use; just
// "Zindrel" without an interface; below it a line saying the network's
// changes are not followed (when so), then today's totals. A meter of another
// settings file than the usual one starts with its name:
// "[~/work/Zindrel.ini] ...". For all physical interfaces:
// "Zindrel — 物理合計 ↓ … ↑ …", a line per member ("eth0 ↓ … ↑ …"), then the
// notice and today's totals. Nothing is cut: the trays of Linux desktops
// show a tip of any length.
QString TrayTipText(const TTrayTipParts& parts);

// A settings file's name as the tip shows it: the whole path (two meters of
// files named alike differ), the home folder written "~".
QString SettingsFileName(const QString& absolutePath, const QString& home);

// How long a tip whose rates alone moved waits before it is built again:
// a tip is read by someone hovering, and rates of a 100 ms tick jitter in
// their last digit nearly every tick.
inline constexpr std::chrono::seconds kTrayTipRatesHold{1};

// The tip as the figures move: a steady meter neither formats nor sets it.
// The text is built only when one of the figures as the tip shows them
// changed (the rates' texts, not their bytes), and handed out only when it
// reads differently from the last one.
class TTrayTipFollower {
 public:
  TTrayTipFollower();
  // The tip's new text, or nothing when the tip stays as it is. name is the
  // interface's name as the library gives it (nullptr: none). With now (a
  // monotonic time), a change of the rates alone waits until
  // kTrayTipRatesHold has passed since the last tip handed out; any other
  // change is told at once.
  std::optional<QString> Follow(const char* name, std::int64_t rateIn, std::int64_t rateOut,
                                bool unitBps, const QString& today,
                                std::optional<std::chrono::nanoseconds> now = {});
  // The same for all physical interfaces: their summed rates and each
  // member's.
  std::optional<QString> FollowGroup(const std::vector<TMemberRates>& members, std::int64_t rateIn,
                                     std::int64_t rateOut, bool unitBps, const QString& today,
                                     std::optional<std::chrono::nanoseconds> now = {});
  // The same for a source told by a label and a detail line (the router).
  std::optional<QString> FollowDetailed(const QString& label, const QString& detail,
                                        std::int64_t rateIn, std::int64_t rateOut, bool unitBps,
                                        const QString& today,
                                        std::optional<std::chrono::nanoseconds> now = {});
  // Whether the network's changes are followed; the next Follow tells it.
  void SetNetworkFollowed(bool followed);
  // The settings file's name to show (empty: the usual file, none shown);
  // the next Follow tells it.
  void SetSettingsName(const QString& name);
  // The text last handed out; empty before the first.
  const QString& Text() const { return FText; }

 private:
  // Whether the figures every tip shows, but the rates, are those of the
  // tip shown now.
  bool SameOthers(bool unitBps, const QString& today) const;
  // Whether the rates' texts are those shown now.
  bool SameRates(const std::string& in, const std::string& out) const {
    return in == FInText && out == FOutText;
  }
  // Whether only the rates moved and they are to wait.
  bool Holding(std::optional<std::chrono::nanoseconds> now) const;
  // Takes those figures and makes the text: nothing when it did not change.
  std::optional<QString> Compose(std::int64_t rateIn, std::int64_t rateOut, bool unitBps,
                                 const QString& today, std::optional<std::chrono::nanoseconds> now);

  TTrayTipParts FParts;
  std::string FName;                   // as last given, so that a steady name is converted once
  std::vector<TMemberRates> FMembers;  // as last given to FollowGroup
  // The rates as the tip shows them; for the group, each member's in turn.
  std::string FInText, FOutText;
  std::vector<std::string> FMemberTexts;
  std::optional<std::chrono::nanoseconds> FShownAt;
  bool FNetworkFollowed = true;
  QString FSettings;
  QString FText;
};
