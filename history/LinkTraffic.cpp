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

// What of a tick's delta, ending at counter `at`, lies beyond `mark`; moves
// the mark to the tick's end.
std::int64_t BeyondMark(std::uint64_t at, std::int64_t delta, std::uint64_t& mark) {
  if (at <= mark) return 0;
  const std::uint64_t from = static_cast<std::uint64_t>(delta) >= at ? 0 : at - delta;
  const std::uint64_t start = from > mark ? from : mark;
  mark = at;
  return Clamp(static_cast<TInt128>(at - start));
}

}  // namespace

TLinkTraffic::TLinkTraffic() {
  // The watched interface, and one it switches to: no allocation on a tick.
  FTicked.reserve(4);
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
    // another line, which the marks say nothing of.
    if ((counters->Received < seen->MarkReceived && counters->Received < seen->EarlierReceived) ||
        (counters->Sent < seen->MarkSent && counters->Sent < seen->EarlierSent)) {
      seen->Marked = false;
    } else {
      return {BeyondMark(counters->Received, received, seen->MarkReceived),
              BeyondMark(counters->Sent, sent, seen->MarkSent)};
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
    next.MarkReceived = next.EarlierReceived = link.Received;
    next.MarkSent = next.EarlierSent = link.Sent;
    const auto it = FHaveDump ? FSeen.find(link.Index) : FSeen.end();
    // The same interface as at the last dump, its counters gone on from
    // there; anything else starts a new measurement and adds nothing.
    if (it != FSeen.end() && it->second.Name == link.Name && it->second.Address == link.Address &&
        link.Received >= it->second.Received && link.Sent >= it->second.Sent) {
      const TSeen& before = it->second;
      const TTrafficTotals ticked = TickedFor(link);
      next.Credit = before.Credit;
      next.EarlierReceived = before.Received;
      next.EarlierSent = before.Sent;
      // What the ticks with counters took in since the last dump is
      // counted; the dump adds what lies beyond it.
      std::uint64_t fromReceived = before.Received, fromSent = before.Sent;
      if (before.Marked) {
        fromReceived = before.MarkReceived < link.Received ? before.MarkReceived : link.Received;
        fromSent = before.MarkSent < link.Sent ? before.MarkSent : link.Sent;
        if (before.MarkReceived > link.Received) next.MarkReceived = before.MarkReceived;
        if (before.MarkSent > link.Sent) next.MarkSent = before.MarkSent;
      }
      const TTrafficTotals add{
          Settle(link.Received, fromReceived, ticked.Received, next.Credit.Received),
          Settle(link.Sent, fromSent, ticked.Sent, next.Credit.Sent)};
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
