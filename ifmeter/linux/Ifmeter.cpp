// SPDX-License-Identifier: MIT
// The Linux statistics source: rtnetlink for the list and the counters,
// sysfs for the link speed, nl80211 for a Wi-Fi link's bitrate.
#include <net/if.h>

#include <memory>
#include <vector>

#include "ifmeter/ifmeter.h"
#include "ifmeter/linux/LinkOrder.h"
#include "ifmeter/linux/LinkSpeed.h"
#include "ifmeter/linux/Netlink.h"
#include "ifmeter/linux/Nl80211.h"

namespace {

using namespace ifmeter;

struct TEntry {
  TLinkInfo Link;
  int64_t Speed = 0;  // bits per second
  TCounters Counters;
  bool Gone = false;  // vanished since Initialize: reads as zeros until the next one
};

// One process-wide state, as callers expect; like its callers, it is used
// from one thread only.
struct TState {
  std::unique_ptr<TNetlink> Netlink;
  std::vector<TEntry> List;
  // The selection survives Finalize/Initialize: callers refresh the list and
  // then update whatever was selected.
  int32_t Selected = 0;
  // Whether the last Update could read what the readers report.
  bool Fresh = true;
};

TState& State() {
  static TState state;
  return state;
}

const uint8_t kNoAddress[6] = {};

// The selected entry when it is valid and still there, else nullptr.
TEntry* Current() {
  TState& state = State();
  if (state.Selected < 0 || static_cast<size_t>(state.Selected) >= state.List.size())
    return nullptr;
  TEntry& entry = state.List[static_cast<size_t>(state.Selected)];
  return entry.Gone ? nullptr : &entry;
}

}  // namespace

extern "C" {

void Ifmeter_Initialize(void) {
  TState& state = State();
  state.List.clear();
  state.Fresh = true;
  state.Netlink = std::make_unique<TNetlink>();
  std::vector<TLinkInfo> links;
  if (!state.Netlink->IsOpen() || !state.Netlink->ListLinks(links)) return;
  const int32_t v4 = state.Netlink->DefaultRouteIndex(AF_INET);
  const int32_t v6 = state.Netlink->DefaultRouteIndex(AF_INET6);
  for (const TLinkInfo& link : OrderLinks(std::move(links), v4, v6)) {
    TEntry entry;
    entry.Link = link;
    entry.Speed = ReadLinkSpeed(link);
    state.List.push_back(entry);
  }
}

void Ifmeter_Finalize(void) {
  TState& state = State();
  state.List.clear();
  state.List.shrink_to_fit();
  state.Netlink.reset();
}

int32_t Ifmeter_Num(void) {
  return static_cast<int32_t>(State().List.size());
}

void Ifmeter_SetIndex(int32_t index) {
  State().Selected = index;
}

void Ifmeter_Update(void) {
  TState& state = State();
  state.Fresh = true;
  TEntry* entry = Current();
  if (entry == nullptr) return;
  TCounters counters;
  TReadResult result = state.Netlink->ReadCounters(entry->Link, counters);
  // A passing failure (no buffer space, an interrupted call) is tried once more.
  if (result == TReadResult::Failed) result = state.Netlink->ReadCounters(entry->Link, counters);
  switch (result) {
    case TReadResult::Ok:
      entry->Counters = counters;
      break;
    case TReadResult::Gone:
      *entry = TEntry{};
      entry->Gone = true;
      break;
    // Still failing: the last values stay, and Ifmeter_IsFresh says so.
    case TReadResult::Failed:
      state.Fresh = false;
      break;
  }
}

int32_t Ifmeter_IsFresh(void) {
  return State().Fresh ? 1 : 0;
}

const char* Ifmeter_GetName(void) {
  const TEntry* entry = Current();
  return entry != nullptr ? entry->Link.Name : "";
}

const uint8_t* Ifmeter_GetAddress(void) {
  const TEntry* entry = Current();
  return entry != nullptr ? entry->Link.Address : kNoAddress;
}

int64_t Ifmeter_GetSpeed64(void) {
  const TEntry* entry = Current();
  return entry != nullptr ? entry->Speed : 0;
}

int32_t Ifmeter_GetSpeed(void) {
  return SaturatedSpeed32(Ifmeter_GetSpeed64());
}

int64_t Ifmeter_GetWifiBitrate(void) {
  const TEntry* entry = Current();
  return entry != nullptr ? ReadWifiBitrate(entry->Link.Index) : 0;
}

int32_t Ifmeter_GetMTU(void) {
  const TEntry* entry = Current();
  return entry != nullptr ? entry->Link.MTU : 0;
}

int64_t Ifmeter_GetInOctets64(void) {
  const TEntry* entry = Current();
  return entry != nullptr ? entry->Counters.In : 0;
}

int64_t Ifmeter_GetOutOctets64(void) {
  const TEntry* entry = Current();
  return entry != nullptr ? entry->Counters.Out : 0;
}

// The low 32 bits, as the two's complement int32 they were always read as.
int32_t Ifmeter_GetInOctets(void) {
  return static_cast<int32_t>(static_cast<uint32_t>(Ifmeter_GetInOctets64()));
}

int32_t Ifmeter_GetOutOctets(void) {
  return static_cast<int32_t>(static_cast<uint32_t>(Ifmeter_GetOutOctets64()));
}

}  // extern "C"
