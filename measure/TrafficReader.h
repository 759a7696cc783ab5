// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "links/Links.h"
#include "measure/CounterSource.h"
#include "measure/LinkSum.h"
#include "measure/LocalCounterSource.h"
#include "measure/TrafficSampler.h"
#include "netwatch/AdapterSelection.h"
#include "tick/TrafficSink.h"

// One sample of the watched traffic: a counter source (the selected
// interface through the statistics library, or another source set in its
// place, as the router), or all physical interfaces from one dump of every
// link. What the window's tick and the status bar feed both read. No Qt.
class TTrafficReader {
 public:
  // clock: monotonic, as the sampler's.
  explicit TTrafficReader(TTrafficSampler::TClock clock);

  // Reads and samples once; the source's bytes go to sink (when not
  // nullptr). All physical interfaces hand nothing to a sink: the
  // history's flush reads every member itself.
  TTrafficSample Take(bool allPhysical, ITrafficSink* sink);

  // All physical interfaces: the links come from source (the kernel's made
  // when first needed) and are told physical through sysfs.
  void SetLinks(std::unique_ptr<ILinkSource> source, TSysfsNet sysfs);
  // Finds the physical members again, less those excluded (by name).
  void RefreshPhysical(const std::vector<std::string>& excluded);

  // Reads another source in place of the library's interface; nullptr
  // goes back to it. The first reading of the new source shows no traffic.
  void SetSource(std::unique_ptr<ICounterSource> source);
  // The source read when not all physical interfaces.
  ICounterSource& Source() {
    return FOther != nullptr ? *FOther : static_cast<ICounterSource&>(FLocal);
  }
  const ICounterSource& Source() const {
    return FOther != nullptr ? *FOther : static_cast<const ICounterSource&>(FLocal);
  }

  TAdapterSelection& Selection() { return FLocal.Selection(); }
  const TAdapterSelection& Selection() const { return FLocal.Selection(); }
  TTrafficSampler& Sampler() { return FSampler; }
  const TTrafficSampler& Sampler() const { return FSampler; }
  // The source as last read (an empty name: none).
  const TSourceReading& Reading() const { return FReading; }
  const std::vector<std::string>& PhysicalNames() const { return FPhysicalNames; }
  const std::vector<TMemberRates>& Members() const { return FLinkSum.Members(); }

 private:
  TTrafficSample TakeInterfaceSample(ITrafficSink* sink);
  TTrafficSample TakePhysicalSample();
  ILinkSource* LinkSource();

  TTrafficSampler::TClock FClock;
  TTrafficSampler FSampler;
  TLocalCounterSource FLocal;
  std::unique_ptr<ICounterSource> FOther;
  TSourceReading FReading;
  TTrafficSample FLastSample{0, 0, 0, 0, 0, 0, TActivity::Idle};

  std::unique_ptr<ILinkSource> FLinkSource;
  TSysfsNet FSysfs;
  std::vector<TLink> FLinks;
  TLinkSum FLinkSum;
  std::vector<std::int32_t> FMemberIndices;  // FLinkSum's members, as asked of the source
  std::vector<std::string> FPhysicalNames;
};
