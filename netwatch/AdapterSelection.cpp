// SPDX-License-Identifier: MIT
#include "netwatch/AdapterSelection.h"

#include <net/if.h>

#include <mutex>
#include <vector>

#include "netwatch/NetworkWatch.h"
#include "netwatch/StatsLibrary.h"

// Keeps a stored choice of interface and turns it into an index of the library's current list.
// Choose only records the choice; Index() follows it once Select or Refresh has looked it up.
// Select also keeps the interface's identity, to tell the next call whether it is still the same
// one, and the list's generation, which Current compares.
void TAdapterSelection::Choose(std::int32_t adapter, const std::string& name) {
  FAdapter = adapter;
  FName = name;
}

void TAdapterSelection::AdoptLegacyIndex() {
  const std::lock_guard lock(StatsLibrary::Mutex());
  if (!FName.empty() || FAdapter == 0) return;
  const std::vector<std::string> names = StatsLibrary::Names();
  // The sign is tested before the cast, which would turn -1 into a huge index. With two names
  // listed, 1 takes the second and 2 changes nothing.
  if (FAdapter > 0 && static_cast<std::size_t>(FAdapter) < names.size())
    FName = names[static_cast<std::size_t>(FAdapter)];
}

std::int32_t TAdapterSelection::Find(std::int32_t adapter, const std::string& name) {
  return name.empty() ? adapter : ResolveAdapter(name, adapter, StatsLibrary::Names());
}

std::int64_t TAdapterSelection::SpeedOf(std::int32_t adapter, const std::string& name) {
  // Held across the calls, so that they all see one list.
  const std::lock_guard lock(StatsLibrary::Mutex());
  return StatsLibrary::Describe(Find(adapter, name)).Speed;
}

bool TAdapterSelection::Select() {
  const std::lock_guard lock(StatsLibrary::Mutex());
  const TIdentity before = FIdentity;
  FIndex = Find(FAdapter, FName);
  // -1 is not kept, so an absent interface leaves the last index found for storing.
  if (FIndex >= 0) FAdapter = FIndex;
  FIdentity = IdentityOf(FIndex);
  FGeneration = StatsLibrary::Generation();
  return FIdentity == before;
}

bool TAdapterSelection::Refresh() {
  // Held over both steps, so no other thread rebuilds the list between them.
  const std::lock_guard lock(StatsLibrary::Mutex());
  StatsLibrary::Reload();
  return Select();
}

bool TAdapterSelection::Current() const {
  return FGeneration == StatsLibrary::Generation();
}

TAdapterSelection::TIdentity TAdapterSelection::IdentityOf(std::int32_t index) {
  const StatsLibrary::TInterfaceReading reading = StatsLibrary::Describe(index);
  TIdentity identity;
  identity.Name = reading.Name;
  // A name re-created since has a new kernel index.
  if (!identity.Name.empty()) identity.KernelIndex = ::if_nametoindex(identity.Name.c_str());
  identity.Address = reading.Address;
  return identity;
}
