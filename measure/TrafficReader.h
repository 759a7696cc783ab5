// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "links/Links.h"
#include "measure/LinkSum.h"
#include "measure/TrafficSampler.h"
#include "netwatch/AdapterSelection.h"
#include "netwatch/StatsLibrary.h"
#include "tick/TrafficSink.h"

// One sample of the watched traffic: the selected interface through the
// statistics library, or all physical interfaces from one dump of every
// link. What the window's tick and the status bar feed both read. No Qt.
class TTrafficReader {
 public:
  // clock: monotonic, as the sampler's.
  explicit TTrafficReader(TTrafficSampler::TClock clock);

  // Reads and samples once; the selected interface's bytes go to sink (when
  // not nullptr). All physical interfaces hand nothing to a sink: the
  // history's flush reads every member itself.
  TTrafficSample Take(bool allPhysical, ITrafficSink* sink);

  // All physical interfaces: the links come from source (the kernel's made
  // when first needed) and are told physical through sysfs.
  void SetLinks(std::unique_ptr<ILinkSource> source, TSysfsNet sysfs);
  // Finds the physical members again, less those excluded (by name).
  void RefreshPhysical(const std::vector<std::string>& excluded);

  TAdapterSelection& Selection() { return FSelection; }
  const TAdapterSelection& Selection() const { return FSelection; }
  TTrafficSampler& Sampler() { return FSampler; }
  const TTrafficSampler& Sampler() const { return FSampler; }
  // The selected interface as last read (an empty name: none).
  const StatsLibrary::TInterfaceReading& Reading() const { return FReading; }
  const std::vector<std::string>& PhysicalNames() const { return FPhysicalNames; }
  const std::vector<TMemberRates>& Members() const { return FLinkSum.Members(); }

 private:
  TTrafficSample TakeInterfaceSample(ITrafficSink* sink);
  TTrafficSample TakePhysicalSample();
  ILinkSource* LinkSource();

  TTrafficSampler::TClock FClock;
  TTrafficSampler FSampler;
  TAdapterSelection FSelection;
  StatsLibrary::TInterfaceReading FReading;

  std::unique_ptr<ILinkSource> FLinkSource;
  TSysfsNet FSysfs;
  std::vector<TLink> FLinks;
  TLinkSum FLinkSum;
  std::vector<std::int32_t> FMemberIndices;  // FLinkSum's members, as asked of the source
  std::vector<std::string> FPhysicalNames;
};
