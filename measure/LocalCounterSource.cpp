// SPDX-License-Identifier: MIT
#include "measure/LocalCounterSource.h"

#include "links/Links.h"
#include "netwatch/StatsLibrary.h"

// Someone (the options dialog, a changed network) may have rebuilt the
// library's list: the interface is found in it again, and counted on if it
// is still the same one.
TSourceReading TLocalCounterSource::Read() {
  TSourceReading r;
  if (!FSelection.Current() && !FSelection.Select()) r.Same = false;
  const StatsLibrary::TInterfaceReading reading = StatsLibrary::Read(FSelection.Index());
  r.Name = reading.Name;
  r.Address = reading.Address;
  r.In = reading.In;
  r.Out = reading.Out;
  r.Fresh = reading.Fresh;
  if (FSelection.Index() < 0) {
    r.State = TSourceState::Gone;
  } else if (!reading.Fresh) {
    r.State = TSourceState::NoData;
    r.Problem = EZDError(ZD_TRANSLATE_NOOP("EZDError", "カーネルからカウンターを得られません"), {});
  }
  return r;
}

std::vector<std::string> ListCounterSources() {
  std::vector<std::string> names = StatsLibrary::Names();
  names.emplace_back(kAllPhysicalName);
  names.emplace_back(kRouterName);
  return names;
}
