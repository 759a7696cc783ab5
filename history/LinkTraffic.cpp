// SPDX-License-Identifier: MIT
#include "history/LinkTraffic.h"

#include <algorithm>
#include <cstring>

namespace {

// Merges two sources of byte counts, ticks and whole dumps, into one account per link. Ticked
// either lays a tick on the link's counter line as a span or, without usable counters, sums it in
// FTicked. Dumped takes both off the counter difference, records the rest, builds the next state
// in FNext and swaps it into FSeen. Deleted settles a single link the same way, from FSeen or,
// when heard late, from FGone. Accounted reads the same state without changing it.
__extension__ using TInt128 = __int128;

constexpr std::int64_t Clamp(TInt128 value) {
  return value < 0 ? 0 : value > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(value);
}

// One direction between two dumps: what the rows get, and the credit left.
std::int64_t Settle(std::uint64_t now, std::uint64_t before, std::int64_t ticked,
                    std::int64_t& credit) {
  // The widening to 128 bits keeps the two subtractions from overflowing. With 1000 bytes moved,
  // 700 ticked and a credit of 500 this is -200: the rows get 0 and 200 stay as credit. With 1500
  // moved it is 300: the rows get 300 and the credit drops to 0.
  const TInt128 uncovered = static_cast<TInt128>(now - before) - ticked - credit;
  credit = Clamp(-uncovered);
  return Clamp(uncovered);
}

}  // namespace

std::int64_t TLinkTraffic::Covered(const TLine& line) {
  TInt128 covered = 0;
  for (const auto& [from, to] : line.Spans) covered += to - from;
  return Clamp(covered);
}

TLinkTraffic::TLinkTraffic() {
  // The watched interface, and one it switches to: no allocation on a tick.
  FTicked.reserve(4);
}

// Counts only the part of the tick above both the mark and the last span. With Mark 1000, a tick
// of 500 ending at 1300 starts at 800 but yields 300 and the span (1000, 1300]. A tick of 100
// ending at 2000 then opens a second span (1900, 2000], and the gap between them is left for the
// next dump. delta must not be negative, which Ticked ensures before the cast.
std::int64_t TLinkTraffic::Cover(TLine& line, std::uint64_t at, std::int64_t delta) {
  const std::uint64_t begin = static_cast<std::uint64_t>(delta) >= at ? 0 : at - delta;
  std::uint64_t from = begin > line.Mark ? begin : line.Mark;
  // Spans are ascending, so comparing with the last one is enough to keep them apart.
  if (!line.Spans.empty() && line.Spans.back().second > from) from = line.Spans.back().second;
  if (at <= from) return 0;
  if (!line.Spans.empty() && line.Spans.back().second == from)
    line.Spans.back().second = at;
  else
    line.Spans.emplace_back(from, at);
  return Clamp(static_cast<TInt128>(at - from));
}

// With Mark 1000, spans (1000, 1500] and (1900, 2000] and a dump at 1950, 550 bytes are covered
// and 400 are not; next starts at mark 1950 with the span (1950, 2000]. A dump below the mark
// yields 0 and leaves the mark where it was, since the unsigned difference would wrap. The spans
// are moved out of line, so it can be settled only once.
std::uint64_t TLinkTraffic::Uncovered(TLine& line, std::uint64_t at, TLine& next) {
  std::uint64_t covered = 0;
  for (const auto& [from, to] : line.Spans)
    if (from < at) covered += (to < at ? to : at) - from;
  const std::uint64_t uncovered = at > line.Mark ? at - line.Mark - covered : 0;
  // What the ticks covered past this dump stays theirs.
  next.Mark = at > line.Mark ? at : line.Mark;
  next.Spans = std::move(line.Spans);
  // Spans that end at or below the new mark are dropped, and one that straddles it is trimmed
  // below, so that Covered counts only bytes above the mark.
  std::erase_if(next.Spans, [&](const auto& span) { return span.second <= next.Mark; });
  for (auto& span : next.Spans)
    if (span.first < next.Mark) span.first = next.Mark;
  return uncovered;
}

TLinkTraffic::TSeen* TLinkTraffic::SeenAs(const char* name, const std::uint8_t* address) {
  for (auto& [index, seen] : FSeen) {
    if (seen.Name == name && std::memcmp(seen.Address.data(), address, 6) == 0) return &seen;
  }
  return nullptr;
}

TTrafficTotals TLinkTraffic::Ticked(const char* name, const std::uint8_t* address,
                                    std::int64_t received, std::int64_t sent,
                                    const TTrafficCounters* counters) {
  static constexpr std::uint8_t kNone[6] = {};
  if (received < 0) received = 0;
  if (sent < 0) sent = 0;
  if (received == 0 && sent == 0) return {};
  if (name == nullptr) name = "";
  if (address == nullptr) address = kNone;
  // Bytes placed on the counter line do not enter FTicked; otherwise a dump would subtract them
  // twice, once as spans and once as ticks.
  if (TSeen* seen = counters != nullptr ? SeenAs(name, address) : nullptr;
      seen != nullptr && seen->Marked) {
    // Below where the dump before the last one stood: the counters of
    // another line, which this one says nothing of.
    const auto below = [](const TLine& line, std::uint64_t at) {
      // A tick read shortly before the last dump may stand below Mark but not below Earlier; it is
      // still of this line, and Cover gives 0 for it.
      return at < line.Mark && at < line.Earlier;
    };
    if (below(seen->In, counters->Received) || below(seen->Out, counters->Sent)) {
      // This tick and the later ones up to the next dump go to the plain sums below, which the
      // dump settles through the credit.
      seen->Marked = false;
    } else {
      return {Cover(seen->In, counters->Received, received),
              Cover(seen->Out, counters->Sent, sent)};
    }
  }
  for (TTicked& t : FTicked) {
    if (t.Key.Name == name && std::memcmp(t.Key.Address.data(), address, 6) == 0) {
      t.Bytes += TTrafficTotals{received, sent};
      return {received, sent};
    }
  }
  TTicked t;
  t.Key.Name = name;
  std::memcpy(t.Key.Address.data(), address, 6);
  t.Bytes = {received, sent};
  FTicked.push_back(std::move(t));
  return {received, sent};
}

TTrafficTotals TLinkTraffic::TickedFor(const std::string& name,
                                       const std::array<std::uint8_t, 6>& address) const {
  for (const TTicked& t : FTicked) {
    if (t.Key.Name == name && t.Key.Address == address) return t.Bytes;
  }
  return {};
}

void TLinkTraffic::Record(const TLink& link, const TTrafficTotals& bytes, std::int64_t nowUtc,
                          THistoryRecorder& recorder) const {
  if (bytes.Received == 0 && bytes.Sent == 0) return;
  const char* name = link.Name.c_str();
  const std::uint8_t* address = link.Address.data();
  const std::int64_t from = FLastDumpUtc;
  // Past this test the period is at most 900 s and its ends lie in different slots, so it crosses
  // exactly one boundary. A clock that stood still or went back also ends here, which keeps the
  // division below from a zero or negative period.
  if (nowUtc <= from || nowUtc - from > kSlotSeconds || SlotOf(from) == SlotOf(nowUtc)) {
    recorder.Record(name, address, bytes.Received, bytes.Sent, nowUtc);
    return;
  }
  // The period crosses one quarter-hour boundary: each side gets its share.
  const std::int64_t boundary = SlotOf(nowUtc) * kSlotSeconds;
  const auto before = [&](std::int64_t count) {
    // For a period from 880 to 940 with 600 bytes, the boundary is 900 and 600 * 20 / 60 = 200
    // bytes fall before it. The product is taken in 128 bits because a large count times the
    // seconds may pass int64.
    return static_cast<std::int64_t>(static_cast<TInt128>(count) * (boundary - from) /
                                     (nowUtc - from));
  };
  const std::int64_t received = before(bytes.Received), sent = before(bytes.Sent);
  // boundary - 1 is the last second of the earlier slot. The later slot gets the remainder rather
  // than a share of its own, so rounding loses no byte.
  recorder.Record(name, address, received, sent, boundary - 1);
  recorder.Record(name, address, bytes.Received - received, bytes.Sent - sent, nowUtc);
}

void TLinkTraffic::Dumped(const std::vector<TLink>& links, std::int64_t nowUtc,
                          THistoryRecorder& recorder) {
  FNext.clear();
  FNext.reserve(links.size());
  for (const TLink& link : links) {
    TSeen next;
    next.Name = link.Name;
    next.Address = link.Address;
    next.Received = link.Received;
    next.Sent = link.Sent;
    next.In.Mark = next.In.Earlier = link.Received;
    next.Out.Mark = next.Out.Earlier = link.Sent;
    // Room for a few gaps between ticks: a tick allocates nothing.
    next.In.Spans.reserve(4);
    next.Out.Spans.reserve(4);
    const auto it = FHaveDump ? FSeen.find(link.Index) : FSeen.end();
    // The same interface as at the last dump, its counters gone on from
    // there; anything else starts a new measurement and adds nothing.
    if (it != FSeen.end() && it->second.Name == link.Name && it->second.Address == link.Address &&
        link.Received >= it->second.Received && link.Sent >= it->second.Sent) {
      TSeen& before = it->second;
      const TTrafficTotals ticked = TickedFor(link.Name, link.Address);
      // Settle reads this credit and overwrites it with what is left, so it must be carried over
      // before the calls below.
      next.Credit = before.Credit;
      next.In.Earlier = before.Received;
      next.Out.Earlier = before.Sent;
      // The bytes since the last dump that no tick with counters covered;
      // the ticks without go by the credit.
      std::uint64_t uncoveredReceived = link.Received - before.Received,
                    uncoveredSent = link.Sent - before.Sent;
      if (before.Marked) {
        uncoveredReceived = Uncovered(before.In, link.Received, next.In);
        uncoveredSent = Uncovered(before.Out, link.Sent, next.Out);
      }
      // The counts passed are already differences, hence the 0 for the earlier counter.
      const TTrafficTotals add{Settle(uncoveredReceived, 0, ticked.Received, next.Credit.Received),
                               Settle(uncoveredSent, 0, ticked.Sent, next.Credit.Sent)};
      Record(link, add, nowUtc, recorder);
    }
    FNext.emplace(link.Index, std::move(next));
  }
  // Only links that vanished in this dump are kept, so a late deletion can be matched until the
  // next dump.
  FGone.clear();
  for (auto& [index, seen] : FSeen) {
    if (FNext.count(index) != 0) continue;
    const TTrafficTotals ticked = TickedFor(seen.Name, seen.Address);
    // FTicked is cleared below, so these ticks live on in the credit; Deleted therefore leaves
    // ticked at zero for a link from FGone.
    seen.Credit = {Clamp(static_cast<TInt128>(seen.Credit.Received) + ticked.Received),
                   Clamp(static_cast<TInt128>(seen.Credit.Sent) + ticked.Sent)};
    FGone.emplace(index, std::move(seen));
  }
  FSeen.swap(FNext);
  // The ticks and the previous dump's time are replaced last, because the loops above and Record
  // still need them.
  FTicked.clear();
  FHaveDump = true;
  FLastDumpUtc = nowUtc;
}

void TLinkTraffic::Deleted(const TLink& final, std::int64_t nowUtc, THistoryRecorder& recorder) {
  const auto same = [&](const TSeen& seen) {
    return seen.Name == final.Name && seen.Address == final.Address;
  };
  TSeen before;
  TTrafficTotals ticked;
  if (auto it = FSeen.find(final.Index); it != FSeen.end() && same(it->second)) {
    before = std::move(it->second);
    FSeen.erase(it);
    ticked = TickedFor(final.Name, final.Address);
    // Its ticks are settled here: a link re-created with its name and
    // address is not charged with them.
    std::erase_if(FTicked, [&](const TTicked& t) {
      return t.Key.Name == final.Name && t.Key.Address == final.Address;
    });
  } else if (auto gone = FGone.find(final.Index); gone != FGone.end() && same(gone->second)) {
    before = std::move(gone->second);
    FGone.erase(gone);
  } else {
    return;
  }
  // What no tick covered since that dump, less what the ticks without
  // counters took (the credit), as at a dump.
  const auto settle = [&](TLine& line, std::uint64_t now, std::uint64_t then, std::int64_t ticks,
                          std::int64_t credit) -> std::int64_t {
    if (now < then) return 0;
    // The rest of the line is thrown away, as the link has no next dump.
    std::uint64_t uncovered = now - then;
    if (before.Marked) {
      TLine rest;
      uncovered = Uncovered(line, now, rest);
    }
    return Settle(uncovered, 0, ticks, credit);
  };
  const std::int64_t received = settle(before.In, final.Received, before.Received, ticked.Received,
                                       before.Credit.Received);
  const std::int64_t sent =
      settle(before.Out, final.Sent, before.Sent, ticked.Sent, before.Credit.Sent);
  recorder.Record(final.Name.c_str(), final.Address.data(), received, sent, nowUtc);
}

std::vector<TLinkMark> TLinkTraffic::Accounted() const {
  const auto add = [](std::uint64_t counter, std::int64_t credit, std::int64_t ticked) {
    // This adds up bytes, not positions: with a dump at 5000 and one span (5200, 5300] the result
    // is 5100, so the 200 bytes of the gap still show as unrecorded.
    const TInt128 sum = static_cast<TInt128>(counter) + credit + ticked;
    return sum > static_cast<TInt128>(UINT64_MAX) ? UINT64_MAX : static_cast<std::uint64_t>(sum);
  };
  std::vector<TLinkMark> marks;
  marks.reserve(FSeen.size());
  for (const auto& [index, seen] : FSeen) {
    const TTrafficTotals ticked = TickedFor(seen.Name, seen.Address);
    TLinkMark m;
    m.Index = index;
    m.Name = seen.Name;
    m.Address = seen.Address;
    m.Received = add(seen.Received, seen.Credit.Received, ticked.Received + Covered(seen.In));
    m.Sent = add(seen.Sent, seen.Credit.Sent, ticked.Sent + Covered(seen.Out));
    marks.push_back(std::move(m));
  }
  // The map has no fixed order; sorting by index makes the result repeatable.
  std::sort(marks.begin(), marks.end(),
            [](const TLinkMark& a, const TLinkMark& b) { return a.Index < b.Index; });
  return marks;
}

// FLastDumpUtc may stay as it is: the next dump finds no earlier link to record for, and then sets
// it.
void TLinkTraffic::Restart() {
  FGone.clear();
  FSeen.clear();
  FTicked.clear();
  FHaveDump = false;
}
