// SPDX-License-Identifier: MIT
#include "history/LinkTraffic.h"

#include <algorithm>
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

void TLinkTraffic::Ticked(const char* name, const std::uint8_t* address, std::int64_t received,
                          std::int64_t sent) {
  static constexpr std::uint8_t kNone[6] = {};
  if (received < 0) received = 0;
  if (sent < 0) sent = 0;
  if (received == 0 && sent == 0) return;
  if (name == nullptr) name = "";
  if (address == nullptr) address = kNone;
  for (TTicked& t : FTicked) {
    if (t.Key.Name == name && std::memcmp(t.Key.Address.data(), address, 6) == 0) {
      t.Bytes += TTrafficTotals{received, sent};
      return;
    }
  }
  TTicked t;
  t.Key.Name = name;
  std::memcpy(t.Key.Address.data(), address, 6);
  t.Bytes = {received, sent};
  FTicked.push_back(std::move(t));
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
    const auto it = FHaveDump ? FSeen.find(link.Index) : FSeen.end();
    // The same interface as at the last dump, its counters gone on from
    // there; anything else starts a new measurement and adds nothing.
    if (it != FSeen.end() && it->second.Name == link.Name && it->second.Address == link.Address &&
        link.Received >= it->second.Received && link.Sent >= it->second.Sent) {
      const TSeen& before = it->second;
      const TTrafficTotals ticked = TickedFor(link.Name, link.Address);
      next.Credit = before.Credit;
      const TTrafficTotals add{
          Settle(link.Received, before.Received, ticked.Received, next.Credit.Received),
          Settle(link.Sent, before.Sent, ticked.Sent, next.Credit.Sent)};
      Record(link, add, nowUtc, recorder);
    }
    FNext.emplace(link.Index, std::move(next));
  }
  FGone.clear();
  for (auto& [index, seen] : FSeen) {
    if (FNext.count(index) != 0) continue;
    const TTrafficTotals ticked = TickedFor(seen.Name, seen.Address);
    seen.Credit = {Clamp(static_cast<TInt128>(seen.Credit.Received) + ticked.Received),
                   Clamp(static_cast<TInt128>(seen.Credit.Sent) + ticked.Sent)};
    FGone.emplace(index, std::move(seen));
  }
  FSeen.swap(FNext);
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
  const auto settle = [](std::uint64_t now, std::uint64_t then, std::int64_t ticks,
                         std::int64_t credit) {
    return now < then ? 0 : Settle(now, then, ticks, credit);
  };
  const std::int64_t received =
      settle(final.Received, before.Received, ticked.Received, before.Credit.Received);
  const std::int64_t sent = settle(final.Sent, before.Sent, ticked.Sent, before.Credit.Sent);
  recorder.Record(final.Name.c_str(), final.Address.data(), received, sent, nowUtc);
}

std::vector<TLinkMark> TLinkTraffic::Accounted() const {
  const auto add = [](std::uint64_t counter, std::int64_t credit, std::int64_t ticked) {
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
    m.Received = add(seen.Received, seen.Credit.Received, ticked.Received);
    m.Sent = add(seen.Sent, seen.Credit.Sent, ticked.Sent);
    marks.push_back(std::move(m));
  }
  std::sort(marks.begin(), marks.end(),
            [](const TLinkMark& a, const TLinkMark& b) { return a.Index < b.Index; });
  return marks;
}

void TLinkTraffic::Restart() {
  FGone.clear();
  FSeen.clear();
  FTicked.clear();
  FHaveDump = false;
}
