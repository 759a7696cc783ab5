// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "links/Links.h"

// One member's share of the last Add: its rates in bytes per second, 0 for
// a member read for the first time or absent from the dump.
struct TMemberRates {
  std::int32_t Index = 0;  // kernel ifindex
  std::string Name;
  std::int64_t RateIn = 0;
  std::int64_t RateOut = 0;

  bool operator==(const TMemberRates&) const = default;
};

// The counters of several interfaces as one pair of counters that only goes
// up: each Add adds what every member moved since its own previous reading.
// A member that joins starts from its first reading (what it counted before
// is no traffic of this run), one that leaves takes nothing away, and one
// whose counter went down (reset, re-created) starts again from that
// reading. The difference of two sums would show a member that comes or
// goes as a jump, or a negative. Allocates only in SetMembers.
class TLinkSum {
 public:
  // The kernel indices of the links to add up, in the order Members() lists
  // them; a member that stays keeps its previous reading.
  void SetMembers(const std::vector<std::int32_t>& indices);
  // Adds what each member moved since its previous reading: links is one
  // dump, read at now (a monotonic clock).
  void Add(const std::vector<TLink>& links, std::chrono::nanoseconds now);

  // The running totals, in octets.
  std::int64_t In() const { return FIn; }
  std::int64_t Out() const { return FOut; }
  const std::vector<TMemberRates>& Members() const { return FRates; }

 private:
  struct TReading {
    bool Known = false;
    std::uint64_t In = 0;
    std::uint64_t Out = 0;
    std::chrono::nanoseconds Time{0};
  };
  std::vector<TReading> FReadings;  // one per member, as FRates
  std::vector<TMemberRates> FRates;
  std::int64_t FIn = 0;
  std::int64_t FOut = 0;
};

// The links "all physical interfaces" adds up: physical by their verdicts
// (same order as links), and not named in excluded. Kernel indices, in the
// links' order.
std::vector<std::int32_t> PhysicalMembers(const std::vector<TLink>& links,
                                          const std::vector<TLinkVerdict>& verdicts,
                                          const std::vector<std::string>& excluded);
