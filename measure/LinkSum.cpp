// SPDX-License-Identifier: MIT
#include "measure/LinkSum.h"

#include <algorithm>
#include <utility>

#include "measure/TrafficSampler.h"

namespace {

// Adds without passing INT64_MAX: the totals saturate rather than wrap.
std::int64_t AddSaturated(std::int64_t total, std::uint64_t delta) {
  // The total starts at 0 and only grows, so the subtraction cannot overflow. Comparing before the
  // cast keeps the sum in range: with a room of 10, a delta of 9 is added, while 10 or more gives
  // INT64_MAX.
  const auto room = static_cast<std::uint64_t>(INT64_MAX - total);
  return delta >= room ? INT64_MAX : total + static_cast<std::int64_t>(delta);
}

// A plain cast of a larger delta would turn negative.
std::int64_t Clamp(std::uint64_t delta) {
  return delta > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                       : static_cast<std::int64_t>(delta);
}

// The link of a kernel index: the dump comes in index order, so a binary
// search finds it; a dump out of order is searched through.
const TLink* Find(const std::vector<TLink>& links, std::int32_t index) {
  const auto at = std::lower_bound(links.begin(), links.end(), index,
                                   [](const TLink& l, std::int32_t i) { return l.Index < i; });
  if (at != links.end() && at->Index == index) return &*at;
  // An index absent from a sorted dump gets here too, so each missing member costs a full scan.
  for (const TLink& l : links)
    if (l.Index == index) return &l;
  return nullptr;
}

}  // namespace

// Both lists are built aside because the old ones are still being searched, and they stay parallel
// by position. FIn and FOut are left alone, so the totals never step back when the membership
// changes.
void TLinkSum::SetMembers(const std::vector<std::int32_t>& indices) {
  std::vector<TReading> readings(indices.size());
  std::vector<TMemberRates> rates(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    rates[i].Index = indices[i];
    for (std::size_t old = 0; old < FRates.size(); ++old) {
      if (FRates[old].Index != indices[i]) continue;
      readings[i] = FReadings[old];
      rates[i].Name = FRates[old].Name;
    }
  }
  FReadings = std::move(readings);
  FRates = std::move(rates);
}

void TLinkSum::Add(const std::vector<TLink>& links, std::chrono::nanoseconds now) {
  for (std::size_t i = 0; i < FRates.size(); ++i) {
    TMemberRates& rates = FRates[i];
    TReading& previous = FReadings[i];
    rates.RateIn = rates.RateOut = 0;
    const TLink* link = Find(links, rates.Index);
    // Gone from the dump: nothing moved; the next refresh drops it.
    if (link == nullptr) continue;
    if (rates.Name != link->Name) rates.Name = link->Name;
    // Both directions must hold: going from 1000 in, 500 out to 1200 in, 20 out adds nothing for
    // either, and 1200 and 20 become the next baseline.
    const bool counts =
        previous.Known && link->Received >= previous.In && link->Sent >= previous.Out;
    if (counts) {
      const std::uint64_t dIn = link->Received - previous.In;
      const std::uint64_t dOut = link->Sent - previous.Out;
      FIn = AddSaturated(FIn, dIn);
      FOut = AddSaturated(FOut, dOut);
      // The time span is the member's own: one absent from some dumps keeps its old reading, so
      // its delta is divided over the whole gap.
      const TTrafficSample s =
          ComputeTrafficSample(Clamp(dIn), Clamp(dOut), (now - previous.Time).count(), {0, 0, 0});
      rates.RateIn = s.RateIn;
      rates.RateOut = s.RateOut;
    }
    previous = {true, link->Received, link->Sent, now};
  }
}

std::vector<std::int32_t> PhysicalMembers(const std::vector<TLink>& links,
                                          const std::vector<TLinkVerdict>& verdicts,
                                          const std::vector<std::string>& excluded) {
  std::vector<std::int32_t> members;
  // A link without a verdict is left out.
  for (std::size_t i = 0; i < links.size() && i < verdicts.size(); ++i) {
    if (!verdicts[i].Physical) continue;
    if (std::find(excluded.begin(), excluded.end(), links[i].Name) != excluded.end()) continue;
    members.push_back(links[i].Index);
  }
  return members;
}
