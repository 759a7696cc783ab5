// SPDX-License-Identifier: MIT
#include "measure/TrafficReader.h"

#include <utility>

TTrafficReader::TTrafficReader(TTrafficSampler::TClock clock)
    : FClock(std::move(clock)), FSampler(FClock) {}

TTrafficSample TTrafficReader::Take(bool allPhysical, ITrafficSink* sink) {
  return allPhysical ? TakePhysicalSample() : TakeInterfaceSample(sink);
}

// A polled source between two answers has nothing new: the last sample
// stands and no byte goes to the sink twice.
TTrafficSample TTrafficReader::TakeInterfaceSample(ITrafficSink* sink) {
  FReading = Source().Read();
  if (!FReading.Same) FSampler.Restart();
  if (FReading.Fresh && !FReading.New) return FLastSample;
  FLastSample = FSampler.Step(FReading.Name.c_str(), FReading.In, FReading.Out,
                              FReading.At ? *FReading.At : FClock(), FReading.Fresh);
  if (sink != nullptr) {
    const TTrafficDelta& moved = FSampler.LastDelta();
    sink->Record(FReading.Name.c_str(), FReading.Address.data(), moved.In, moved.Out, FReading.In,
                 FReading.Out);
  }
  return FLastSample;
}

void TTrafficReader::SetSource(std::unique_ptr<ICounterSource> source) {
  FOther = std::move(source);
  FSampler.Restart();
}

// The members' counters alone (not a dump of every link); the sampler sees the members' running
// total, a counter that never goes down, so the rules of one interface apply. Nothing goes to the
// history here: its flush reads every interface in one dump and adds each one's bytes to its own
// rows, members included, so recording the sum too would count them twice.
TTrafficSample TTrafficReader::TakePhysicalSample() {
  const std::chrono::nanoseconds now = FClock();
  const bool fresh = LinkSource()->ReadSome(FMemberIndices, FLinks);
  if (fresh) FLinkSum.Add(FLinks, now);
  return FSampler.Step(kAllPhysicalName, FLinkSum.In(), FLinkSum.Out(), now, fresh);
}

void TTrafficReader::SetLinks(std::unique_ptr<ILinkSource> source, TSysfsNet sysfs) {
  FLinkSource = std::move(source);
  FSysfs = std::move(sysfs);
}

// The kernel's, made when first needed: a meter of one interface keeps no
// socket for it.
ILinkSource* TTrafficReader::LinkSource() {
  if (FLinkSource == nullptr) FLinkSource = MakeKernelLinkSource();
  return FLinkSource.get();
}

// Classifying reads sysfs: asked for when links come, go or change.
void TTrafficReader::RefreshPhysical(const std::vector<std::string>& excluded) {
  std::vector<TLink> links;
  if (!LinkSource()->Read(links)) return;
  const std::vector<TLinkVerdict> verdicts = ClassifyLinks(links, FSysfs);
  FPhysicalNames.clear();
  for (std::size_t i = 0; i < links.size() && i < verdicts.size(); ++i)
    if (verdicts[i].Physical) FPhysicalNames.push_back(links[i].Name);
  FMemberIndices = PhysicalMembers(links, verdicts, excluded);
  FLinkSum.SetMembers(FMemberIndices);
}
