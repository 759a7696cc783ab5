// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Error.h"
#include "history/HistoryTypes.h"

class THistoryStore;

// What the feed's tooltip and class tell of the traffic history: today's and
// this month's stored totals and the allowance's use. The database is only
// read (a second connection beside the meter's writer, no lock, no schema
// change); where it is missing or cannot be read there is nothing to tell.
struct THistoryFigures {
  TTrafficTotals Today, ThisMonth;
  // Where an allowance is set: the bytes used in its period, its limit, the
  // highest of its thresholds reached (0: none) and whether that is its last.
  std::optional<std::int64_t> AllowanceUsed, AllowanceLimit;
  int AllowanceLevel = 0;
  bool AllowancePastHighest = false;
};

class TBarHistory {
 public:
  explicit TBarHistory(std::string path);
  ~TBarHistory();
  TBarHistory(const TBarHistory&) = delete;
  TBarHistory& operator=(const TBarHistory&) = delete;

  // The figures of one interface (name and address as the library gives
  // them) around nowUtc; nothing when the database has no such interface
  // or cannot be read (the next call tries again).
  std::optional<THistoryFigures> Interface(const TInterfaceKey& key, std::int64_t nowUtc);
  // The same for all physical interfaces, less those excluded by name.
  std::optional<THistoryFigures> AllPhysical(const std::vector<std::string>& excluded,
                                             std::int64_t nowUtc);

  // Why the last read failed, once per new reason (nothing when nothing new).
  std::optional<EZDError> TakeProblem();

 private:
  THistoryStore* Store();
  void Done();
  void Failed(EZDError error);

  std::string FPath;
  std::unique_ptr<THistoryStore> FStore;
  std::optional<EZDError> FProblem;
  std::string FToldProblem;
};
