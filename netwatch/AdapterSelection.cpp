#include "netwatch/AdapterSelection.h"

#include <net/if.h>

#include <cstring>

#include "ifmeter/ifmeter.h"
#include "netwatch/NetworkWatch.h"

std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  const std::int32_t count = Ifmeter_Num();
  for (std::int32_t i = 0; i < count; ++i) {
    Ifmeter_SetIndex(i);
    const char* name = Ifmeter_GetName();
    names.emplace_back(name != nullptr ? name : "");
  }
  return names;
}

void TAdapterSelection::Choose(std::int32_t adapter, const std::string& name) {
  FAdapter = adapter;
  FName = name;
}

void TAdapterSelection::AdoptLegacyIndex() {
  if (!FName.empty() || FAdapter == 0) return;
  const std::vector<std::string> names = ListedNames();
  if (FAdapter > 0 && static_cast<std::size_t>(FAdapter) < names.size())
    FName = names[static_cast<std::size_t>(FAdapter)];
  Ifmeter_SetIndex(FIndex);
}

void TAdapterSelection::Select() {
  FIndex = FName.empty() ? FAdapter : ResolveAdapter(FName, FAdapter, ListedNames());
  if (FIndex >= 0) FAdapter = FIndex;
  Ifmeter_SetIndex(FIndex);
  FIdentity = SelectedIdentity();
}

bool TAdapterSelection::Refresh() {
  const TIdentity before = FIdentity;
  Ifmeter_Finalize();
  Ifmeter_Initialize();
  Select();
  return FIdentity == before;
}

TAdapterSelection::TIdentity TAdapterSelection::SelectedIdentity() {
  TIdentity identity;
  const char* name = Ifmeter_GetName();
  identity.Name = name != nullptr ? name : "";
  // A name re-created since has a new kernel index.
  if (!identity.Name.empty()) identity.KernelIndex = ::if_nametoindex(identity.Name.c_str());
  if (const std::uint8_t* address = Ifmeter_GetAddress(); address != nullptr)
    std::memcpy(identity.Address.data(), address, identity.Address.size());
  return identity;
}
