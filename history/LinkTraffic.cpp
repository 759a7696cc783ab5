// SPDX-License-Identifier: MIT
#include "history/LinkTraffic.h"

#include <cstring>

namespace {

__extension__ using TInt128 = __int128;

constexpr std::int64_t Clamp(TInt128 value) {
  return value < 0 ? 0 : value > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(value);
}

// One direction between two dumps: what the rows get, and the credit left.
std::int64_t Settle(std::uint64_t now, std::uint64_t before, std::int64_t ticked,
                    std::int64_t& credit) {
  const TInt128 uncovered = static_cast<TInt128>(now - before) - ticked - credit;
  credit = Clamp(-uncovered);
  return Clamp(uncovered);
}

}  // namespace

TLinkTraffic::TLinkTraffic() {
  // The watched interface, and one it switches to: no allocation on a tick.
  FTicked.reserve(4);
}

std::int64_t TLinkTraffic::Cover(TLine& line, std::uint64_t at, std::int64_t delta) {
  const std::uint64_t begin = static_cast<std::uint64_t>(delta) >= at ? 0 : at - delta;
  std::uint64_t from = begin > line.Mark ? begin : line.Mark;
  if (!line.Spans.empty() && line.Spans.back().second > from) from = line.Spans.back().second;
  if (at <= from) return 0;
  if (!line.Spans.empty() && line.Spans.back().second == from)
    line.Spans.back().second = at;
  else
    line.Spans.emplace_back(from, at);
  return Clamp(static_cast<TInt128>(at - from));
}

std::uint64_t TLinkTraffic::Uncovered(TLine& line, std::uint64_t at, TLine& next) {
  std::uint64_t covered = 0;
  for (const auto& [from, to] : line.Spans)
    if (from < at) covered += (to < at ? to : at) - from;
  const std::uint64_t uncovered = at > line.Mark ? at - line.Mark - covered : 0;
  // What the ticks covered past this dump stays theirs.
  next.Mark = at > line.Mark ? at : line.Mark;
  next.Spans = std::move(line.Spans);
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
  if (TSeen* seen = counters != nullptr ? SeenAs(name, address) : nullptr;
      seen != nullptr && seen->Marked) {
    // Below where the dump before the last one stood: the counters of
    // another line, which this one says nothing of.
    const auto below = [](const TLine& line, std::uint64_t at) {
      return at < line.Mark && at < line.Earlier;
    };
    if (below(seen->In, counters->Received) || below(seen->Out, counters->Sent)) {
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

TTrafficTotals TLinkTraffic::TickedFor(const TLink& link) const {
  for (const TTicked& t : FTicked) {
    if (t.Key.Name == link.Name && t.Key.Address == link.Address) return t.Bytes;
  }
  return {};
}

void TLinkTraffic::Record(const TLink& link, const TTrafficTotals& bytes, std::int64_t nowUtc,
                          THistoryRecorder& recorder) const {
  if (bytes.Received == 0 && bytes.Sent == 0) return;
  const char* name = link.Name.c_str();
  const std::uint8_t* address = link.Address.data();
  const std::int64_t from = FLastDumpUtc;
  if (nowUtc <= from || nowUtc - from > kSlotSeconds || SlotOf(from) == SlotOf(nowUtc)) {
    recorder.Record(name, address, bytes.Received, bytes.Sent, nowUtc);
    return;
  }
  // The period crosses one quarter-hour boundary: each side gets its share.
  const std::int64_t boundary = SlotOf(nowUtc) * kSlotSeconds;
  const auto before = [&](std::int64_t count) {
    return static_cast<std::int64_t>(static_cast<TInt128>(count) * (boundary - from) /
                                     (nowUtc - from));
  };
  const std::int64_t received = before(bytes.Received), sent = before(bytes.Sent);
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
      const TTrafficTotals ticked = TickedFor(link);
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
      const TTrafficTotals add{Settle(uncoveredReceived, 0, ticked.Received, next.Credit.Received),
                               Settle(uncoveredSent, 0, ticked.Sent, next.Credit.Sent)};
      Record(link, add, nowUtc, recorder);
    }
    FNext.emplace(link.Index, std::move(next));
  }
  FSeen.swap(FNext);
  FTicked.clear();
  FHaveDump = true;
  FLastDumpUtc = nowUtc;
}

void TLinkTraffic::Restart() {
  FSeen.clear();
  FTicked.clear();
  FHaveDump = false;
}
