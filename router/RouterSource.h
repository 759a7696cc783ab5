// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Settings.h"
#include "measure/CounterSource.h"
#include "router/RouterClient.h"

// The home router's WAN counters as a counter source named ":router". A
// thread of its own asks the router once per period (the meter's interval,
// never less than a second); Read hands over the last answer without
// waiting. A router that does not answer reads as no data, with why; its
// counters' difference is counted when it answers again, and a counter that
// went down (a restart) starts a new measurement. No Qt.
class TRouterSource : public ICounterSource {
 public:
  using TClock = std::function<std::chrono::nanoseconds()>;

  // clock: monotonic (steady_clock when empty); the readings' At are of it,
  // and the poll thread may call it after this object is gone.
  TRouterSource(std::unique_ptr<IRouterClient> client, std::int32_t intervalMs, TClock clock = {});
  ~TRouterSource() override;
  TRouterSource(const TRouterSource&) = delete;
  TRouterSource& operator=(const TRouterSource&) = delete;

  TSourceReading Read() override;
  bool Refresh() override { return true; }
  std::string Describe() const override;

  // How long an ending waits for a question still out before it leaves
  // the thread to finish on its own.
  static constexpr std::chrono::milliseconds kEndWait{250};
  // The poll period in effect, milliseconds.
  std::int32_t PeriodMs() const { return FPeriodMs; }
  static std::int32_t PeriodFor(std::int32_t intervalMs);
  // How long answers that repeat the last counters are taken for an agent
  // that has not refreshed them yet.
  static constexpr std::chrono::seconds kHoldNothingNew{5};

 private:
  struct TState;
  // Shared with the poll thread, which outlives this object when a question
  // is still out at its end (miniupnpc waits for seconds): no ending waits
  // for the router.
  std::shared_ptr<TState> FState;
  const std::int32_t FPeriodMs;
};

// The router as the settings describe it, asked every intervalMs (a second
// at least).
std::unique_ptr<ICounterSource> MakeRouterSource(const TRouterSettings& settings,
                                                 std::int32_t intervalMs,
                                                 TRouterSource::TClock clock = {});
