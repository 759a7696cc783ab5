// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "barfeed/BarCommandLine.h"
#include "barfeed/BarFormat.h"
#include "barfeed/BarHistory.h"
#include "barfeed/BarTemplate.h"
#include "core/Settings.h"
#include "core/SettingsLocation.h"
#include "measure/TrafficReader.h"

// The automatic full scale's window, in updates: a feed has no graph whose
// width would give it.
inline constexpr std::int32_t kBarAutoScaleWindow = 60;
// How often the history's figures are read again, seconds: the meter stores
// its counts once a minute.
inline constexpr std::int64_t kBarHistorySeconds = 30;

// The meter's settings file as the meter finds it, for the meter beside
// this program (its executable's folder, links resolved) and --config.
TSettingsLocation BarSettingsLocation(const std::string& configOption);

// One feed: the settings' choice of interface (or the command line's),
// sampled as the meter samples it, and what each update shows. Reads the
// statistics library (opened by the caller) and the history, writes nothing.
class TBarFeed {
 public:
  using TWallClock = std::function<std::int64_t()>;  // seconds since the epoch, UTC

  TBarFeed(TSettings settings, std::string interfaceOption, std::string historyPath,
           TTrafficSampler::TClock clock = {}, TWallClock wallClock = {});

  // Finds the interface and takes the first reading (no traffic yet). False
  // when the command line's interface is not there.
  bool Start();
  // The network changed: the interface is looked up again, and its link
  // state read again.
  void NetworkChanged();
  // True: every change of the network reaches NetworkChanged (the caller
  // listens to the kernel's link notices), so the link's state is read once
  // a change rather than every update.
  void SetNetworkHeard(bool heard) { FNetworkHeard = heard; }
  // Forgets the baseline (the feed was stopped): the next update counts
  // from now.
  void Restart();
  // The text's unit (--unit): the rate's own by default.
  void SetUnit(TRateUnit unit) { FUnit = unit; }
  // The text's layout (--format): the usual text when empty.
  void SetTemplate(std::string templateText) { FTemplate = std::move(templateText); }
  // Samples and tells what to show.
  TBarUpdate Update();

  const TSettings& Settings() const { return FSettings; }
  const TTrafficReader& Reader() const { return FReader; }

 private:
  bool AllPhysical() const;
  bool Router() const;
  void ReadHistory(std::int64_t now);
  std::string Tooltip(const TTrafficSample& sample) const;
  TLinkState State() const;

  TSettings FSettings;
  std::string FInterfaceOption;
  TRateUnit FUnit = TRateUnit::Auto;
  std::string FTemplate;
  TTrafficSampler::TClock FClock;
  TWallClock FWallClock;
  TTrafficReader FReader;
  TBarHistory FHistory;
  std::optional<THistoryFigures> FFigures;
  std::int64_t FHistoryReadAt = 0;
  bool FHistoryRead = false;
  std::string FHistoryOf;  // the interface the figures are of
  bool FNetworkHeard = false;
  // The last link state read, and the interface it is of.
  mutable std::optional<TLinkState> FLinkState;
  mutable std::string FLinkStateOf;
};
