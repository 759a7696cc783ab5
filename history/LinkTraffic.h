// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "history/BetweenRuns.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryTypes.h"
#include "links/Links.h"

// An interface's cumulative counters as a reader saw them.
struct TTrafficCounters {
  std::uint64_t Received = 0, Sent = 0;
};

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
// A tick that says where the interface's counters stood when it read them
// (the kernel's own, as the dump reads them) is placed on that counter
// line: each byte goes to whichever saw it first. A tick that comes after
// a dump that already counted its bytes adds only what lies beyond the
// dump's counters; a dump adds what no tick covered since the last one
// (a tick lost, skipped or read on another interface leaves a gap the dump
// fills). A tick without its counters goes by the credit above.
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
  // Returns what of it the rows get. received and sent end at the counters
  // (nullptr: not known), which lets a tick's bytes that a dump already
  // counted go unrecorded.
  TTrafficTotals Ticked(const char* name, const std::uint8_t* address, std::int64_t received,
                        std::int64_t sent, const TTrafficCounters* counters = nullptr);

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
  // credit) and recorded since (with counters: the spans they covered). A writer that stores them
  // with the bytes knows where the history stands against the kernel.
  std::vector<TLinkMark> Accounted() const;

  // What the ticks recorded for an interface since the last dump (before
  // the first one: since the start) beyond the spans of their counters.
  TTrafficTotals TickedFor(const std::string& name,
                           const std::array<std::uint8_t, 6>& address) const;

  // Forgets every interface: the next dump is a baseline.
  void Restart();

 private:
  struct TTicked {
    TInterfaceKey Key;
    TTrafficTotals Bytes;
  };
  // One direction of an interface's counters: the rows hold every byte up
  // to Mark (where the last dump read them), and the ticks with counters
  // since covered Spans above it, (from, to], ascending and apart.
  // A tick below Earlier (where the dump before the last stood) is of
  // another counter line: the interface re-created.
  struct TLine {
    std::uint64_t Mark = 0, Earlier = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Spans;
  };
  // What of a tick's delta, ending at counter `at`, no tick or dump counted
  // yet; the line takes it in.
  static std::int64_t Cover(TLine& line, std::uint64_t at, std::int64_t delta);
  // At a dump that read `at`: the bytes of the line up to there that no
  // tick covered; next takes the line on from there.
  static std::uint64_t Uncovered(TLine& line, std::uint64_t at, TLine& next);
  // The bytes the ticks with counters covered above the line's mark.
  static std::int64_t Covered(const TLine& line);

  // One interface as the last dump saw it.
  struct TSeen {
    std::string Name;
    std::array<std::uint8_t, 6> Address{};
    std::uint64_t Received = 0, Sent = 0;
    TLine In, Out;
    // False once a tick showed another line: its ticks go by the credit
    // until the next dump.
    bool Marked = true;
    // Bytes the ticks recorded that no dump has covered yet.
    TTrafficTotals Credit;
  };

  TSeen* SeenAs(const char* name, const std::uint8_t* address);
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
