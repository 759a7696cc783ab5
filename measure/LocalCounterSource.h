// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "measure/CounterSource.h"
#include "netwatch/AdapterSelection.h"

// One interface of this machine through the statistics library: the chosen
// one found again whenever anyone rebuilt the library's list.
class TLocalCounterSource : public ICounterSource {
 public:
  TSourceReading Read() override;
  bool Refresh() override { return FSelection.Refresh(); }

  TAdapterSelection& Selection() { return FSelection; }
  const TAdapterSelection& Selection() const { return FSelection; }

 private:
  TAdapterSelection FSelection;
};

// The sources a user can choose, as stored in AdapterName: every interface
// of the library's list, then all physical interfaces, then the router.
std::vector<std::string> ListCounterSources();
