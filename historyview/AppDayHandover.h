// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "apptraffic/AppTraffic.h"
#include "history/AppDayRecorder.h"

// The applications' day totals between the tick's thread and the keeper's
// worker: added to on the first, handed over whole for a flush, given back
// when that flush fails. It takes no lock: the keeper's lock guards it,
// but for InFlight, which the worker reads outside it while writing.
class TAppDayHandover {
 public:
  // One interval's applications on an interface (its name, or
  // kAllPhysicalName) on the local day ("YYYY-MM-DD"); rows without bytes
  // add nothing.
  void Add(const std::string& interface, const std::string& day, const std::vector<TAppUse>& rows);

  // What was added so far becomes what is in flight, for a flush.
  void Hand() { std::swap(FInFlight, FPending); }
  const TAppDayRecorder& InFlight() const { return FInFlight; }
  // The flush failed: what was in flight is pending again, beside what was
  // added since.
  void GiveBack() {
    FPending.Restore(FInFlight);
    FInFlight.ClearPending();
  }
  // The flush committed.
  void Written() { FInFlight.ClearPending(); }

 private:
  TAppDayRecorder FPending, FInFlight;
};
