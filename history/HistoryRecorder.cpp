// SPDX-License-Identifier: MIT
#include "history/HistoryRecorder.h"

#include <cstdio>
#include <cstring>

// Accumulates traffic samples in memory as buckets keyed by interface and time slot, and converts
// hardware addresses to and from text. Record finds or adds the interface, then its bucket, trying
// the last one used before searching the list. Buckets refer to interfaces by index, so
// FInterfaces only grows and an index stays good across flushes. ClearPending drops what has been
// written, while Restore merges another recorder's buckets back in. An all-zero address is written
// as empty text.
std::string AddressText(const std::array<std::uint8_t, 6>& address) {
  bool any = false;
  for (std::uint8_t b : address) any = any || b != 0;
  if (!any) return {};
  char text[18];
  std::snprintf(text, sizeof text, "%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x", address[0], address[1],
                address[2], address[3], address[4], address[5]);
  return text;
}

// Parses into a local array, so on failure the caller's address is all zeros, never half filled.
// Empty text returns false too, though AddressText writes it for an all-zero address.
bool ParseAddressText(const std::string& text, std::array<std::uint8_t, 6>& address) {
  address = {};
  std::array<std::uint8_t, 6> parsed{};
  if (text.size() != 17) return false;
  const auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < 6; ++i) {
    // Each byte takes three characters, two digits and a colon; the last has no colon, hence the i
    // < 5 test below.
    const int high = hex(text[3 * i]), low = hex(text[3 * i + 1]);
    if (high < 0 || low < 0 || (i < 5 && text[3 * i + 2] != ':')) return false;
    parsed[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  address = parsed;
  return true;
}

THistoryRecorder::THistoryRecorder() {
  // Room for a few interfaces over a few quarter hours: the tick does not
  // allocate between flushes in the usual case.
  FInterfaces.reserve(4);
  FPending.reserve(32);
}

// Name and address together identify an interface, so the same name with another address gets its
// own entry. Null arguments are replaced first because the comparison and the copy read through
// both pointers.
std::size_t THistoryRecorder::InterfaceIndex(const char* name, const std::uint8_t* address) {
  static constexpr std::uint8_t kNone[6] = {};
  if (name == nullptr) name = "";
  if (address == nullptr) address = kNone;
  const auto same = [&](const TInterfaceKey& key) {
    return key.Name == name && std::memcmp(key.Address.data(), address, 6) == 0;
  };
  if (FLastInterface < FInterfaces.size() && same(FInterfaces[FLastInterface]))
    return FLastInterface;
  for (std::size_t i = 0; i < FInterfaces.size(); ++i) {
    if (same(FInterfaces[i])) return FLastInterface = i;
  }
  TInterfaceKey key;
  key.Name = name;
  std::memcpy(key.Address.data(), address, 6);
  FInterfaces.push_back(std::move(key));
  return FLastInterface = FInterfaces.size() - 1;
}

void THistoryRecorder::Record(const char* name, const std::uint8_t* address, std::int64_t received,
                              std::int64_t sent, std::int64_t utcSeconds) {
  if (received < 0) received = 0;
  if (sent < 0) sent = 0;
  // A sample without traffic returns before it can create an interface or a bucket.
  if (received == 0 && sent == 0) return;
  const std::size_t iface = InterfaceIndex(name, address);
  const std::int64_t slot = SlotOf(utcSeconds);
  auto matches = [&](const TPending& p) { return p.Interface == iface && p.Slot == slot; };
  std::size_t at = FLastPending;
  // The remembered index is only a hint: it is checked for range and match, as it may be SIZE_MAX
  // or point at another slot's bucket.
  if (at >= FPending.size() || !matches(FPending[at])) {
    at = FPending.size();
    for (std::size_t i = 0; i < FPending.size(); ++i) {
      if (matches(FPending[i])) {
        at = i;
        break;
      }
    }
    if (at == FPending.size()) FPending.push_back(TPending{iface, slot, {}});
    FLastPending = at;
  }
  FPending[at].Bytes += TTrafficTotals{received, sent};
}

void THistoryRecorder::SetClasses(std::vector<TClass> classes) {
  FClasses = std::move(classes);
}

void THistoryRecorder::ClearPending() {
  FPending.clear();
  FClasses.clear();
  FLastPending = SIZE_MAX;
}

// Indexes in unwritten refer to its own FInterfaces, so each bucket is replayed through Record by
// name and address, and adds to a matching bucket already here.
void THistoryRecorder::Restore(const THistoryRecorder& unwritten) {
  for (const TPending& p : unwritten.FPending) {
    const TInterfaceKey& key = unwritten.FInterfaces[p.Interface];
    Record(key.Name.c_str(), key.Address.data(), p.Bytes.Received, p.Bytes.Sent,
           p.Slot * kSlotSeconds);
  }
  if (FClasses.empty()) FClasses = unwritten.FClasses;
}

// A bucket counts whole or not at all, by its start: one that began before fromUtc is left out
// even if it reaches into the range.
TTrafficTotals THistoryRecorder::PendingTotals(const TInterfaceKey& key, std::int64_t fromUtc,
                                               std::int64_t toUtc) const {
  TTrafficTotals sum;
  for (const TPending& p : FPending) {
    const std::int64_t start = p.Slot * kSlotSeconds;
    if (FInterfaces[p.Interface] == key && start >= fromUtc && start < toUtc) sum += p.Bytes;
  }
  return sum;
}
