// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "history/BetweenRuns.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryTypes.h"
#include "links/Links.h"

// Every interface's bytes for the history, from one dump of all links per
// flush period, beside the watched interface's ticks.
//
// The rule that counts each byte once: between two dumps, an interface's
// rows get what the kernel counted on it (the dumps' difference) less what
// the ticks already recorded for it in that time. The ticks' windows do not
// line up with the dumps' (a tick before a dump may have counted bytes that
// moved before the previous one), so ticks that got ahead of the dumps are
// carried over as a credit against the next dump, never counted twice. Over
// a run an interface's rows thus hold the larger of what the ticks recorded
// and what the kernel counted from the first dump to the last: nothing
// double, and the bytes a tick lost (a restart after a switch, a failed
// read) are made up by the next dump. The watched interface changing
// between two dumps (a user's switch, the default route moving) is the
// same rule: each interface's ticks are subtracted from its own dump.
//
// A dump that shows an interface as another one than before (a new kernel
// index, name or hardware address: re-created or renamed) or with a counter
// that went down starts a new measurement for it, as the sampler does for
// the watched one: that dump adds nothing, and its credit is dropped. The
// first dump of a run is such a start for every interface (what moved since
// the last run is the keeper's, from the counters it stored: Accounted).
class TLinkTraffic {
 public:
  TLinkTraffic();

  // On the tick: what it recorded for an interface. Allocates nothing for
  // an interface already seen since the last dump (names fit in place).
  void Ticked(const char* name, const std::uint8_t* address, std::int64_t received,
              std::int64_t sent);

  // At a flush: one whole dump of every link, read at nowUtc. Records into
  // recorder, per interface, the bytes since the previous dump that its
  // ticks did not, spread over the quarter hours of the period in
  // proportion to time (all at nowUtc for a period longer than a quarter
  // hour: a suspend, say, where time says nothing of when bytes moved).
  void Dumped(const std::vector<TLink>& links, std::int64_t nowUtc, THistoryRecorder& recorder);

  // The kernel deleted a link: final holds its last counters. Records at
  // nowUtc what it moved since the dump that last showed it (this one's
  // or the one before, should the deletion be heard only after a dump
  // that no longer showed it) that its ticks did not; a direction whose
  // final counter is lower than that dump's adds nothing (a veth's peer,
  // which counts what it receives, is unhooked before the kernel tells).
  // A link no dump showed adds nothing.
  void Deleted(const TLink& final, std::int64_t nowUtc, THistoryRecorder& recorder);

  // Every link of the last dump with the counters that the recorded bytes
  // account for: the dump's, plus what the ticks got ahead of it (the
  // credit) and recorded since. A writer that stores them with the bytes
  // knows where the history stands against the kernel.
  std::vector<TLinkMark> Accounted() const;

  // Forgets every interface: the next dump is a baseline.
  void Restart();

 private:
  struct TTicked {
    TInterfaceKey Key;
    TTrafficTotals Bytes;
  };
  // One interface as the last dump saw it.
  struct TSeen {
    std::string Name;
    std::array<std::uint8_t, 6> Address{};
    std::uint64_t Received = 0, Sent = 0;
    // Bytes the ticks recorded that no dump has covered yet.
    TTrafficTotals Credit;
  };

  TTrafficTotals TickedFor(const std::string& name,
                           const std::array<std::uint8_t, 6>& address) const;
  void Record(const TLink& link, const TTrafficTotals& bytes, std::int64_t nowUtc,
              THistoryRecorder& recorder) const;

  std::vector<TTicked> FTicked;
  std::unordered_map<std::int32_t, TSeen> FSeen, FNext;
  // The links the last dump no longer showed, their ticks since the dump
  // before in their credit, for a deletion heard late.
  std::unordered_map<std::int32_t, TSeen> FGone;
  bool FHaveDump = false;
  std::int64_t FLastDumpUtc = 0;
};
