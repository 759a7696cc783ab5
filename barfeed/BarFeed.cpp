// SPDX-License-Identifier: MIT
#include "barfeed/BarFeed.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/NameText.h"
#include "core/RateText.h"
#include "core/SmallFile.h"
#include "history/ByteUnits.h"
#include "i18n/Texts.h"
#include "links/Links.h"
#include "router/RouterLoader.h"

namespace {

// Runs one feed: settles whether it watches an interface, the physical group or the router, and
// turns each sample into what the bar shows. The constructor puts the command line's interface
// into FSettings, from which AllPhysical and Router read the mode. Start has to come before the
// first Update, since it chooses the source and takes the first reading. Update then samples
// through FReader, refreshes the cached history figures and builds text, tooltip, classes and
// percentage from that one sample.
const char* ActivityClass(TActivity activity) {
  switch (activity) {
    case TActivity::InOut:
      return "both";
    case TActivity::In:
      return "in";
    case TActivity::Out:
      return "out";
    case TActivity::Idle:
      break;
  }
  return "idle";
}

}  // namespace

// canonical follows /proc/self/exe to the real program file, so starting through a link still
// leads to the program's own folder. On failure it sets error and returns an empty path, and
// GetExeDir() is used instead.
TSettingsLocation BarSettingsLocation(const std::string& configOption) {
  std::error_code error;
  const std::string self = std::filesystem::canonical("/proc/self/exe", error).string();
  const std::string dir = error ? GetExeDir() : ExeDirOf(self);
  return ResolveSettingsLocation(CurrentSettingsEnvironment(dir + "/Zindrel", configOption));
}

// An empty clock is replaced by the system's: a steady one for the rates, which setting the time
// does not disturb, and the time of day for the history. FReader is built from FClock, so FClock
// has to stay declared before it in the class.
TBarFeed::TBarFeed(TSettings settings, std::string interfaceOption, std::string historyPath,
                   TTrafficSampler::TClock clock, TWallClock wallClock)
    : FSettings(std::move(settings)),
      FInterfaceOption(std::move(interfaceOption)),
      FClock(clock ? std::move(clock) : TTrafficSampler::TClock([] {
        return std::chrono::steady_clock::now().time_since_epoch();
      })),
      FWallClock(wallClock ? std::move(wallClock) : TWallClock([] {
        return static_cast<std::int64_t>(std::time(nullptr));
      })),
      FReader(FClock),
      FHistory(std::move(historyPath)) {
  // Both fields are replaced because Start hands both to Choose. AdapterName does not change after
  // this, so a feed keeps its mode for life.
  if (!FInterfaceOption.empty()) {
    FSettings.Adapter = 0;
    FSettings.AdapterName = FInterfaceOption;
  }
  TTrafficSampler& sampler = FReader.Sampler();
  sampler.SetMaxTransfer(FSettings.MaxTransferTotal, FSettings.MaxTransferIn,
                         FSettings.MaxTransferOut);
  sampler.SetUnitBits(FSettings.UnitBps);
  sampler.SetGraphWindow(kBarAutoScaleWindow, kBarAutoScaleWindow, kBarAutoScaleWindow);
}

bool TBarFeed::AllPhysical() const {
  return IsAllPhysical(FSettings.AdapterName);
}

bool TBarFeed::Router() const {
  return IsRouter(FSettings.AdapterName);
}

// A router feed starts whether or not the router has answered. Otherwise false comes only when the
// command line named an interface and the selection has no index; a missing choice of the settings
// still starts.
bool TBarFeed::Start() {
  if (Router()) {
    FReader.SetSource(LoadRouterSource(FSettings.Router, EffectiveInterval(FSettings.Interval)));
    FReader.Take(false, nullptr);
    return true;
  }
  TAdapterSelection& selection = FReader.Selection();
  selection.Choose(FSettings.Adapter, FSettings.AdapterName);
  selection.AdoptLegacyIndex();
  selection.Select();
  if (!FInterfaceOption.empty() && selection.Index() < 0) return false;
  if (AllPhysical()) FReader.RefreshPhysical(FSettings.ExcludedAdapters);
  FReader.Take(AllPhysical(), nullptr);
  return true;
}

// As the window does: a change elsewhere costs the watched interface
// nothing; another interface, or one re-created, starts a new measurement.
void TBarFeed::NetworkChanged() {
  // The router's own thread finds it again when it stops answering.
  if (Router()) return;
  // Dropped even when the interface proves to be the same: with FNetworkHeard set, State() keeps
  // returning the cached value, and this notice may be the very change of state.
  FLinkState.reset();
  TAdapterSelection& selection = FReader.Selection();
  const bool same = selection.Refresh();
  if (AllPhysical()) return FReader.RefreshPhysical(FSettings.ExcludedAdapters);
  if (!same) FReader.Sampler().Restart();
}

// The immediate Take gives the new baseline, so the next Update measures from here. The link state
// is dropped too, as it may have changed during the stop.
void TBarFeed::Restart() {
  FLinkState.reset();
  FReader.Sampler().Restart();
  FReader.Take(AllPhysical(), nullptr);
}

// Figures read at 1000 are kept at 1029 and read again at 1030, or sooner for another interface.
// The test now >= FHistoryReadAt covers a clock set back: at 400 the difference of -600 would
// otherwise keep the old figures until the clock caught up.
void TBarFeed::ReadHistory(std::int64_t now) {
  const std::string of = AllPhysical() ? kAllPhysicalName : FReader.Reading().Name;
  if (FHistoryRead && of == FHistoryOf && now >= FHistoryReadAt &&
      now - FHistoryReadAt < kBarHistorySeconds)
    return;
  // Noted whatever the read brings, so a failing history is tried again after the period and not
  // at every update.
  FHistoryRead = true;
  FHistoryReadAt = now;
  FHistoryOf = of;
  FFigures = AllPhysical()
                 ? FHistory.AllPhysical(FSettings.ExcludedAdapters, now)
                 : FHistory.Interface({FReader.Reading().Name, FReader.Reading().Address}, now);
  if (const std::optional<EZDError> problem = FHistory.TakeProblem())
    std::fprintf(stderr, "zindrel: %s\n", ErrorMessage(*problem).c_str());
}

// Uses the reading, members and figures as Update left them, so it has to follow Take and
// ReadHistory.
std::string TBarFeed::Tooltip(const TTrafficSample& s) const {
  const bool bits = FSettings.UnitBps;
  std::string tip;
  if (AllPhysical())
    tip =
        Text("THistoryKeeper", ZD_TRANSLATE_NOOP("THistoryKeeper", "すべての物理インターフェース"));
  else if (Router())
    tip = Text("TrayTip", "ルーター（インターネット）");
  else if (FReader.Reading().Name.empty())
    tip = Text("TBarFeed", ZD_TRANSLATE_NOOP("TBarFeed", "インターフェースなし"));
  else
    tip = PrintableName(FReader.Reading().Name);
  tip += " ↓ " + RateText(s.RateIn, bits) + " ↑ " + RateText(s.RateOut, bits);
  if (Router()) {
    const TSourceReading& r = FReader.Reading();
    std::string detail = FReader.Source().Describe();
    if (r.State == TSourceState::NoData)
      detail +=
          (detail.empty() ? "" : ": ") + (r.Problem ? ErrorMessage(*r.Problem) : std::string());
    else if (r.State == TSourceState::Down)
      detail += std::string(": ") + Text("TrayTip", "WAN のリンクが切れています");
    if (!detail.empty()) tip += "\n" + detail;
  }
  if (AllPhysical())
    for (const TMemberRates& m : FReader.Members())
      tip += "\n  " + PrintableName(m.Name) + " ↓ " + RateText(m.RateIn, bits) + " ↑ " +
             RateText(m.RateOut, bits);
  if (FFigures) {
    const THistoryFigures& f = *FFigures;
    tip += "\n" + Text("THistoryKeeper", ZD_TRANSLATE_NOOP("THistoryKeeper", "今日 ↓ %1 ↑ %2"),
                       {FormatBytes(f.Today.Received), FormatBytes(f.Today.Sent)});
    tip += "\n" + Text("TBarFeed", ZD_TRANSLATE_NOOP("TBarFeed", "今月 ↓ %1 ↑ %2"),
                       {FormatBytes(f.ThisMonth.Received), FormatBytes(f.ThisMonth.Sent)});
    // A percentage needs both figures. Long double keeps 100 times the used bytes from overflowing
    // an integer, and use beyond the limit reads above 100.
    if (f.AllowanceUsed && f.AllowanceLimit) {
      // Truncated, as the level is: 79.9 % reads 79 and no warning.
      const auto percent =
          static_cast<std::int64_t>(100.0L * static_cast<long double>(*f.AllowanceUsed) /
                                    static_cast<long double>(*f.AllowanceLimit));
      tip += "\n" + Text("TBarFeed",
                         ZD_TRANSLATE_NOOP("TBarFeed", "今期の上限 %2 のうち %1 を使用 (%3 %)"),
                         {FormatBytes(*f.AllowanceUsed), FormatBytes(*f.AllowanceLimit),
                          std::to_string(percent)});
    }
  }
  return tip;
}

// The group is there while it has a member; one interface, while the
// library lists it, down as the kernel says.
TLinkState TBarFeed::State() const {
  if (AllPhysical()) return FReader.PhysicalNames().empty() ? TLinkState::Gone : TLinkState::Up;
  // The router tells its WAN link's state itself; it has no sysfs entry here.
  if (Router())
    return FReader.Reading().State == TSourceState::Down ? TLinkState::Down : TLinkState::Up;
  const std::string& name = FReader.Reading().Name;
  if (name.empty()) return TLinkState::Gone;
  // A kernel name has no '/'; "." and ".." are no interface.
  if (name.find('/') != std::string::npos || name == "." || name == "..") return TLinkState::Up;
  // A change of state is a link notice, which NetworkChanged hears.
  if (FNetworkHeard && FLinkState && FLinkStateOf == name) return *FLinkState;
  const std::optional<std::string> text =
      ReadSmallFile("/sys/class/net/" + name + "/operstate", 64);
  // Only the first line counts: "down\n" is passed on as "down". A file that is empty or cannot be
  // read gives Up, since the interface still has a name in the reading.
  FLinkState = text && !text->empty() ? LinkStateFromOperState(text->substr(0, text->find('\n')))
                                      : TLinkState::Up;
  // Kept beside the state so that a cached value is not returned for another interface.
  FLinkStateOf = name;
  return *FLinkState;
}

// Take comes first because ReadHistory looks up the name in the new reading; the figures come next
// because template, tooltip and classes all use them.
TBarUpdate TBarFeed::Update() {
  const TTrafficSample s = FReader.Take(AllPhysical(), nullptr);
  ReadHistory(FWallClock());
  TBarUpdate update;
  const bool bits = FSettings.UnitBps;
  // Asked once, so that {state} and the class below agree within one update.
  const TLinkState state = State();
  if (FTemplate.empty()) {
    update.Text = BarRatesText(s.RateIn, s.RateOut, bits, FUnit);
    update.ShortText = BarShortText(s.RateIn, s.RateOut, bits, FUnit);
  } else {
    TBarFields fields;
    fields.Down = s.RateIn;
    fields.Up = s.RateOut;
    fields.Bits = bits;
    fields.Unit = FUnit;
    if (FFigures) {
      fields.TodayDown = FFigures->Today.Received;
      fields.TodayUp = FFigures->Today.Sent;
      fields.Month = FFigures->ThisMonth.Received + FFigures->ThisMonth.Sent;
    }
    fields.Interface = AllPhysical() ? "physical" : FReader.Reading().Name;
    fields.State = state;
    update.Text = FillBarTemplate(FTemplate, fields, true);
    update.ShortText = FillBarTemplate(FTemplate, fields, false);
  }
  update.Tooltip = Tooltip(s);
  // A link down or gone is not idle: it says so.
  update.Classes.push_back(state == TLinkState::Up ? ActivityClass(s.Activity)
                                                   : LinkStateName(state));
  // The allowance's last threshold is critical, any before it a warning.
  if (FFigures && FFigures->AllowancePastHighest)
    update.Classes.push_back("critical");
  else if (FFigures && FFigures->AllowanceLevel > 0)
    update.Classes.push_back("warning");
  update.Percentage = BarPercentage(s.UsageTotal);
  // The group and the router go by fixed words, a single interface by its printable name.
  update.Instance = AllPhysical() ? "physical"
                    : Router()    ? "router"
                                  : PrintableName(FReader.Reading().Name);
  return update;
}
