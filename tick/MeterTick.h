// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "core/OptionRules.h"
#include "core/Settings.h"
#include "links/Links.h"
#include "measure/LinkSum.h"
#include "measure/TrafficReader.h"
#include "measure/TrafficSampler.h"
#include "netwatch/AdapterSelection.h"
#include "render/FrameDamage.h"
#include "render/MeterFrame.h"
#include "render/MeterGraphs.h"
#include "skin/Skin.h"
#include "tick/TickLock.h"
#include "tick/TrafficSink.h"
#include "tick/TrayTip.h"

// What a frame changed since the one last shown.
struct TFrameUpdate {
  bool Any = false;    // false: nothing to show
  bool Whole = false;  // the whole frame is new (a skin, a zoom, a resize)
  TDamageBox Box;      // else the changed pixels; empty: none changed
};

// What one tick hands the window to show.
struct TTickResult {
  TTrafficSample Sample{0, 0, 0, 0, 0, 0, TActivity::Idle};
  TFrameUpdate Frame;
  std::optional<QString> Tip;  // the tooltip's new text; none: it stays
};

// One whole tick of the meter, without a window: read the library (or every
// link, for all physical interfaces), sample, hand the bytes to the history,
// compose the frame and find what changed in it, rescale the graphs and
// follow the tooltip. It owns the skin in use and the frame drawn from it.
// Its calls take the tick's lock (TTickLock); whoever reads what a reference
// it hands out refers to (the frame's pixels, the selection, the sampler)
// while a tick thread runs holds that lock.
class TMeterTick {
 public:
  explicit TMeterTick(TTrafficSampler::TClock clock = {});

  // The settings that sampling and drawing read.
  void Configure(const TSettings& settings);
  // Where the bytes go; nullptr: nowhere. Not owned.
  void SetSink(ITrafficSink* sink) {
    const TTickLock lock;
    FSink = sink;
  }
  // Today's totals, as the tooltip shows them; empty: none.
  void SetToday(const QString& today) {
    const TTickLock lock;
    FToday = today;
  }

  TTickResult Run();

  // Loads a skin; the graphs and the automatic scales start empty. After a
  // first tick the new skin shows the last sample at once. A failed load
  // throws, leaving the frame fitted to the steps done.
  void LoadSkin(const TSkinSource& source,
                const std::function<void(std::int32_t, std::int32_t)>& sizeRead = {});
  // The next frame shown is shown whole.
  void ShowWhole() {
    const TTickLock lock;
    FWhole = true;
  }
  // What changed in the frame since it was last shown, which it now is.
  TFrameUpdate TakeFrame();
  // The tooltip's text for the last sample, when it reads differently now.
  std::optional<QString> FollowTip();

  // All physical interfaces: the links come from source (the kernel's made
  // when first needed) and are told physical through sysfs.
  void SetLinks(std::unique_ptr<ILinkSource> source, TSysfsNet sysfs);
  // Finds the physical members again (the network changed); not on the tick.
  void RefreshPhysical();
  bool AllPhysical() const;
  // Whether the meter reads the home router.
  bool Router() const;
  // The source read when not all physical interfaces.
  const ICounterSource& Source() const { return FReader.Source(); }
  const TSourceReading& Reading() const { return FReader.Reading(); }
  // What the options dialog shows of the tick: the automatic full scales in
  // use now, and the physical interfaces there are now (found afresh).
  void FillOptions(TOptionInformation& info);

  // "ルーター（インターネット）", in the language in use.
  static QString RouterLabel();

  TAdapterSelection& Selection() { return FReader.Selection(); }
  const TAdapterSelection& Selection() const { return FReader.Selection(); }
  TTrafficSampler& Sampler() { return FReader.Sampler(); }
  const TTrafficSampler& Sampler() const { return FReader.Sampler(); }
  TTrayTipFollower& TrayTip() { return FTrayTip; }
  const TMeterSkin& Skin() const { return FSkin; }
  const TMeterFrame& Frame() const { return FFrame; }
  const TTrafficSample& LastSample() const { return FLastSample; }
  bool HaveSample() const { return FHaveSample; }
  const std::vector<std::string>& PhysicalNames() const { return FReader.PhysicalNames(); }
  const std::vector<TMemberRates>& Members() const { return FReader.Members(); }

 private:
  void EmptyGraphs();

  TTrafficSampler::TClock FClock;
  TTrafficReader FReader;
  TSettings FSettings;
  // The router settings and interval the router source was made with.
  std::optional<std::pair<TRouterSettings, std::int32_t>> FRouterMade;
  ITrafficSink* FSink = nullptr;
  bool FFirstTick = true;

  TMeterSkin FSkin;
  TMeterFrame FFrame;
  TMeterRenderer FRenderer;
  TGraphScales FGraphScales;
  TTrafficSample FLastSample{0, 0, 0, 0, 0, 0, TActivity::Idle};
  bool FHaveSample = false;

  // The pixels last shown, to find what a new frame changes.
  std::vector<TPixel> FShown;
  const TPixel* FShownPixels = nullptr;
  bool FWhole = true;

  TTrayTipFollower FTrayTip;
  QString FToday;
};
