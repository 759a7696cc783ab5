// SPDX-License-Identifier: MIT
#include "tick/MeterTick.h"

#include <cstring>
#include <utility>

TMeterTick::TMeterTick(TTrafficSampler::TClock clock)
    : FClock(clock ? std::move(clock) : TTrafficSampler::TClock([] {
        return std::chrono::steady_clock::now().time_since_epoch();
      })),
      FSampler(FClock) {}

void TMeterTick::Configure(const TSettings& settings) {
  FSettings = settings;
  FFrame.FGraphType = settings.GraphType;
  FFrame.FUnitBps = settings.UnitBps;
  FSampler.SetMaxTransfer(settings.MaxTransferTotal, settings.MaxTransferIn,
                          settings.MaxTransferOut);
  FSampler.SetUnitBits(settings.UnitBps);
}

bool TMeterTick::AllPhysical() const {
  return IsAllPhysical(FSettings.AdapterName);
}

TTickResult TMeterTick::Run() {
  TTickResult result;
  result.Sample = AllPhysical() ? TakePhysicalSample() : TakeInterfaceSample();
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
  const bool rescaled = FGraphScales.Rescale(
      FSkin, FFrame, FRenderer,
      {FSettings.MaxTransferTotal, FSettings.MaxTransferIn, FSettings.MaxTransferOut}, s, FSampler);
  if (composed || rescaled || FWhole || FFrame.FBuffer.Pixels() != FShownPixels)
    result.Frame = TakeFrame();
  result.Tip = FollowTip();
  return result;
}

// The options dialog may have rebuilt the library's list: the interface is
// found in it again, and counted on if it is still the same one.
TTrafficSample TMeterTick::TakeInterfaceSample() {
  if (!FSelection.Current() && !FSelection.Select()) FSampler.Restart();
  FReading = StatsLibrary::Read(FSelection.Index());
  const TTrafficSample s =
      FSampler.Step(FReading.Name.c_str(), FReading.In, FReading.Out, FClock(), FReading.Fresh);
  if (FSink != nullptr) {
    const TTrafficDelta& moved = FSampler.LastDelta();
    FSink->Record(FReading.Name.c_str(), FReading.Address.data(), moved.In, moved.Out);
  }
  return s;
}

// One dump of every link; the sampler sees the members' running total, a
// counter that never goes down, so the rules of one interface apply. Nothing
// goes to the history here: its flush reads every interface in one dump and
// adds each one's bytes to its own rows, members included, so recording the
// sum too would count them twice.
TTrafficSample TMeterTick::TakePhysicalSample() {
  const std::chrono::nanoseconds now = FClock();
  const bool fresh = LinkSource()->Read(FLinks);
  if (fresh) FLinkSum.Add(FLinks, now);
  return FSampler.Step(kAllPhysicalName, FLinkSum.In(), FLinkSum.Out(), now, fresh);
}

std::optional<QString> TMeterTick::FollowTip() {
  const TTrafficSample& s = FLastSample;
  return AllPhysical() ? FTrayTip.FollowGroup(FLinkSum.Members(), s.RateIn, s.RateOut,
                                              FSettings.UnitBps, FToday)
                       : FTrayTip.Follow(FReading.Name.c_str(), s.RateIn, s.RateOut,
                                         FSettings.UnitBps, FToday);
}

TFrameUpdate TMeterTick::TakeFrame() {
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
    if (size > 0) std::memcpy(FShown.data(), buffer.Pixels(), size * sizeof(TPixel));
    FWhole = false;
    update.Whole = true;
    return update;
  }
  update.Box = TakeDamage(buffer, FShown);
  return update;
}

void TMeterTick::EmptyGraphs() {
  FSampler.SetGraphWindow(FSkin.FSectionTotal.Graph.Width, FSkin.FSectionIn.Graph.Width,
                          FSkin.FSectionOut.Graph.Width);
  FGraphScales.Reset();
}

void TMeterTick::LoadSkin(const TSkinSource& source,
                          const std::function<void(std::int32_t, std::int32_t)>& sizeRead) {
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
  FLinkSource = std::move(source);
  FSysfs = std::move(sysfs);
  RefreshPhysical();
}

void TMeterTick::FillOptions(TOptionInformation& info) {
  info.AutoScale_Total = FSampler.AutoTotal().Scale();
  info.AutoScale_In = FSampler.AutoIn().Scale();
  info.AutoScale_Out = FSampler.AutoOut().Scale();
  RefreshPhysical();
  info.PhysicalAdapters = FPhysicalNames;
}

// The kernel's, made when first needed: a meter of one interface keeps no
// socket for it.
ILinkSource* TMeterTick::LinkSource() {
  if (FLinkSource == nullptr) FLinkSource = MakeKernelLinkSource();
  return FLinkSource.get();
}

// Classifying reads sysfs: the network watch asks for it when links come, go
// or change.
void TMeterTick::RefreshPhysical() {
  std::vector<TLink> links;
  if (!LinkSource()->Read(links)) return;
  const std::vector<TLinkVerdict> verdicts = ClassifyLinks(links, FSysfs);
  FPhysicalNames.clear();
  for (std::size_t i = 0; i < links.size() && i < verdicts.size(); ++i)
    if (verdicts[i].Physical) FPhysicalNames.push_back(links[i].Name);
  FLinkSum.SetMembers(PhysicalMembers(links, verdicts, FSettings.ExcludedAdapters));
}
