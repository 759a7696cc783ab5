// SPDX-License-Identifier: MIT
#include "tick/MeterTick.h"

#include <QCoreApplication>
#include <cstring>
#include <utility>

#include "router/RouterSource.h"
#include "ui/Translations.h"

// Turns one reading of the counters into a sample, a frame, rescaled graphs and a tooltip text.
// Run drives the tick and ends in TakeFrame and FollowTip, which compare with what was shown
// before and can also be called on their own. Skin, frame, last sample and the copy of the shown
// pixels are shared state under the recursive TTickLock, so locked methods may call one another.
// FClock must stay declared before FReader, whose constructor is given it.
TMeterTick::TMeterTick(TTrafficSampler::TClock clock)
    : FClock(clock ? std::move(clock) : TTrafficSampler::TClock([] {
        return std::chrono::steady_clock::now().time_since_epoch();
      })),
      FReader(FClock) {}

void TMeterTick::Configure(const TSettings& settings) {
  const TTickLock lock;
  FSettings = settings;
  FFrame.FGraphType = settings.GraphType;
  FFrame.FUnitBps = settings.UnitBps;
  Sampler().SetMaxTransfer(settings.MaxTransferTotal, settings.MaxTransferIn,
                           settings.MaxTransferOut);
  Sampler().SetUnitBits(settings.UnitBps);
  // The router is asked from a thread of its own, made anew when how or how
  // often to ask it changed.
  if (IsRouter(settings.AdapterName)) {
    const auto made = std::make_pair(settings.Router, EffectiveInterval(settings.Interval));
    // An empty FRouterMade differs from any pair, so the first switch to the router makes a source
    // too; the same settings and interval again keep the one in use.
    if (FRouterMade != made) {
      // Without this call the new source would be made while the reader still had the old one, as
      // arguments are evaluated first.
      FReader.SetSource(nullptr);
      FReader.SetSource(MakeRouterSource(settings.Router, made.second));
      FRouterMade = made;
    }
  } else if (FRouterMade) {
    FReader.SetSource(nullptr);
    // Forgetting the pair makes a later return to the router build a source again, even with
    // unchanged settings.
    FRouterMade.reset();
  }
}

bool TMeterTick::Router() const {
  return IsRouter(FSettings.AdapterName);
}

bool TMeterTick::AllPhysical() const {
  return IsAllPhysical(FSettings.AdapterName);
}

TTickResult TMeterTick::Run() {
  const TTickLock lock;
  TTickResult result;
  result.Sample = FReader.Take(AllPhysical(), FSink);
  FLastSample = result.Sample;
  FHaveSample = true;
  if (FFirstTick) {
    FFirstTick = false;
    if (FSink != nullptr) FSink->FirstTick();
  }
  const TTrafficSample& s = result.Sample;
  // A frame the renderer left as it was needs no compare and no repaint.
  const bool composed = FRenderer.Render(FSkin, FFrame, s.UsageTotal, s.RateTotal, s.UsageIn,
                                         s.RateIn, s.UsageOut, s.RateOut);
  // Kept in a variable of its own: inside the condition below, a true composed would skip the
  // rescaling.
  const bool rescaled = FGraphScales.Rescale(
      FSkin, FFrame, FRenderer,
      {FSettings.MaxTransferTotal, FSettings.MaxTransferIn, FSettings.MaxTransferOut}, s,
      Sampler());
  if (composed || rescaled || FWhole || FFrame.FBuffer.Pixels() != FShownPixels)
    result.Frame = TakeFrame();
  result.Tip = FollowTip();
  return result;
}

std::optional<QString> TMeterTick::FollowTip() {
  const TTickLock lock;
  const TTrafficSample& s = FLastSample;
  const std::chrono::nanoseconds now = FClock();
  if (Router()) {
    const TSourceReading& r = FReader.Reading();
    const QString how = QString::fromStdString(FReader.Source().Describe());
    QString detail = how;
    // A description "A" with problem text "B" reads "A: B"; an empty description drops the colon
    // too.
    if (r.State == TSourceState::NoData)
      detail = (how.isEmpty() ? QString() : how + QStringLiteral(": ")) +
               (r.Problem ? ErrorText(*r.Problem) : QString());
    else if (r.State == TSourceState::Down)
      detail = how + QStringLiteral(": ") +
               QCoreApplication::translate("TrayTip", "WAN のリンクが切れています");
    return FTrayTip.FollowDetailed(RouterLabel(), detail, s.RateIn, s.RateOut, FSettings.UnitBps,
                                   FToday, now);
  }
  return AllPhysical() ? FTrayTip.FollowGroup(FReader.Members(), s.RateIn, s.RateOut,
                                              FSettings.UnitBps, FToday, now)
                       : FTrayTip.Follow(FReader.Reading().Name.c_str(), s.RateIn, s.RateOut,
                                         FSettings.UnitBps, FToday, now);
}

QString TMeterTick::RouterLabel() {
  return QCoreApplication::translate("TrayTip", "ルーター（インターネット）");
}

TFrameUpdate TMeterTick::TakeFrame() {
  const TTickLock lock;
  TFrameUpdate update;
  update.Any = true;
  const TBitmap& buffer = FFrame.FBuffer;
  const std::size_t size = static_cast<std::size_t>(buffer.Width()) * buffer.Height();
  // A skin load may have moved or resized the pixels.
  if (buffer.Pixels() != FShownPixels || FShown.size() != size) {
    FShownPixels = buffer.Pixels();
    FShown.assign(size, 0);
    FWhole = true;
  }
  if (FWhole) {
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (size > 0) std::memcpy(FShown.data(), buffer.Pixels(), size * sizeof(TPixel));
    FWhole = false;
    update.Whole = true;
    return update;
  }
  update.Box = TakeDamage(buffer, FShown);
  return update;
}

// Reads the graph widths from FSkin as it stands, so it runs after the load, failed or not, under
// LoadSkin's lock.
void TMeterTick::EmptyGraphs() {
  Sampler().SetGraphWindow(FSkin.FSectionTotal.Graph.Width, FSkin.FSectionIn.Graph.Width,
                           FSkin.FSectionOut.Graph.Width);
  FGraphScales.Reset();
}

void TMeterTick::LoadSkin(const TSkinSource& source,
                          const std::function<void(std::int32_t, std::int32_t)>& sizeRead) {
  const TTickLock lock;
  // Set before loading, so a load that throws halfway still gets the frame shown whole.
  FWhole = true;
  FRenderer.Reset();
  // Each load empties the graphs, and so the automatic scales' windows.
  try {
    LoadMeterSkin(FSkin, FFrame, source, sizeRead);
  } catch (...) {
    EmptyGraphs();
    throw;
  }
  EmptyGraphs();
  // A reload shows the new skin at once, from the last sample, rather than
  // an empty buffer until the next tick.
  if (FHaveSample) ComposeLastSample(FSkin, FFrame, FRenderer, FLastSample);
}

void TMeterTick::SetLinks(std::unique_ptr<ILinkSource> source, TSysfsNet sysfs) {
  const TTickLock lock;
  FReader.SetLinks(std::move(source), std::move(sysfs));
  // The members found so far came from the earlier links, so they are found again at once.
  RefreshPhysical();
}

void TMeterTick::FillOptions(TOptionInformation& info) {
  const TTickLock lock;
  info.AutoScale_Total = Sampler().AutoTotal().Scale();
  info.AutoScale_In = Sampler().AutoIn().Scale();
  info.AutoScale_Out = Sampler().AutoOut().Scale();
  // Has to come before PhysicalNames is read, or the dialog would list the interfaces of an
  // earlier refresh.
  RefreshPhysical();
  info.PhysicalAdapters = PhysicalNames();
  info.RouterDescription = Router() ? FReader.Source().Describe() : std::string();
}

// Classifying reads sysfs: the network watch asks for it when links come, go
// or change.
void TMeterTick::RefreshPhysical() {
  // The exclusions are those of the last Configure, which does not itself refresh.
  const TTickLock lock;
  FReader.RefreshPhysical(FSettings.ExcludedAdapters);
}
