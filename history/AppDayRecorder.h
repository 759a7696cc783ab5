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

  // A program that may be behind Other on that day ("udp" or "closed").
  struct TSource {
    std::string Interface;
    std::string Day;
    std::string Kind;
    std::string Name;

    bool operator==(const TSource&) const = default;
  };

  // Adds one interval's bytes of one application (negative counts are 0).
  void Add(const std::string& interface, const std::string& day, const std::string& app,
           const std::string& name, std::int64_t received, std::int64_t sent);

  // Adds the programs behind Other, once each per interface, day and kind.
  void AddSources(const std::string& interface, const std::string& day, const std::string& kind,
                  const std::vector<std::string>& names);
  const std::vector<TPending>& Pending() const { return FPending; }
  const std::vector<TSource>& Sources() const { return FSources; }
  bool Empty() const { return FPending.empty() && FSources.empty(); }
  // After a flush committed.
  void ClearPending() {
    FPending.clear();
    FSources.clear();
  }
  // After a flush failed: its copy's rows are pending here again, beside
  // what was added since.
  void Restore(const TAppDayRecorder& unwritten);

 private:
  std::vector<TPending> FPending;
  std::vector<TSource> FSources;
};
