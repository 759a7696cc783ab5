// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryTypes.h"

// What the interfaces moved per application and local day, added up in
// memory until the next flush writes it beside the interfaces' totals. Only
// an application's id and name and its byte counts are kept: nothing of
// its connections.
class TAppDayRecorder {
 public:
  struct TPending {
    std::string Interface;  // the interface's name, or kAllPhysicalName
    std::string Day;        // local day, "YYYY-MM-DD"
    std::string App;        // the application's id; empty: Other
    std::string Name;       // its name as last shown
    TTrafficTotals Bytes;
  };

  // Adds one interval's bytes of one application (negative counts are 0).
  void Add(const std::string& interface, const std::string& day, const std::string& app,
           const std::string& name, std::int64_t received, std::int64_t sent);

  const std::vector<TPending>& Pending() const { return FPending; }
  bool Empty() const { return FPending.empty(); }
  // After a flush committed.
  void ClearPending() { FPending.clear(); }
  // After a flush failed: its copy's rows are pending here again, beside
  // what was added since.
  void Restore(const TAppDayRecorder& unwritten);

 private:
  std::vector<TPending> FPending;
};
