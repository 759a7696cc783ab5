// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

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
// (the kernel's own, as the dump reads them) is measured against the dump
// on that counter line: each byte goes to whichever saw it first, so a tick
// that comes after a dump that already counted its bytes adds only what
// lies beyond them. A tick without its counters goes by the credit above.
//
// A dump that shows an interface as another one than before (a new kernel
// index, name or hardware address: re-created or renamed) or with a counter
// that went down starts a new measurement for it, as the sampler does for
// the watched one: that dump adds nothing, and its credit is dropped. The
// first dump of a run is such a start for every interface.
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
    // How far along the counters the rows hold every byte (by this dump or
    // a tick since), and where the dump before this one stood: a tick
    // below that is of another counter line (the interface re-created).
    std::uint64_t MarkReceived = 0, MarkSent = 0;
    std::uint64_t EarlierReceived = 0, EarlierSent = 0;
    // False once a tick showed another line: its ticks go by the credit
    // until the next dump.
    bool Marked = true;
    // Bytes the ticks recorded that no dump has covered yet.
    TTrafficTotals Credit;
  };

  TTrafficTotals TickedFor(const TLink& link) const;
  TSeen* SeenAs(const char* name, const std::uint8_t* address);
  void Record(const TLink& link, const TTrafficTotals& bytes, std::int64_t nowUtc,
              THistoryRecorder& recorder) const;

  std::vector<TTicked> FTicked;
  std::unordered_map<std::int32_t, TSeen> FSeen, FNext;
  bool FHaveDump = false;
  std::int64_t FLastDumpUtc = 0;
};
