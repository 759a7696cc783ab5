// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/Settings.h"
#include "measure/CounterSource.h"
#include "router/CounterWrap.h"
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

  // clock: monotonic, the reader's (steady_clock when empty).
  TRouterSource(std::unique_ptr<IRouterClient> client, std::int32_t intervalMs, TClock clock = {});
  ~TRouterSource() override;
  TRouterSource(const TRouterSource&) = delete;
  TRouterSource& operator=(const TRouterSource&) = delete;

  TSourceReading Read() override;
  bool Refresh() override { return true; }
  std::string Describe() const override;

  // The poll period in effect, milliseconds.
  std::int32_t PeriodMs() const { return FPeriodMs; }
  static std::int32_t PeriodFor(std::int32_t intervalMs);
  // How long answers that repeat the last counters are taken for an agent
  // that has not refreshed them yet.
  static constexpr std::chrono::seconds kHoldNothingNew{5};

 private:
  void Run();
  void Poll();

  std::unique_ptr<IRouterClient> FClient;  // the thread's alone
  const std::int32_t FPeriodMs;
  TClock FClock;

  mutable std::mutex FLock;
  std::condition_variable FWake;
  bool FQuit = false;
  // Under FLock: the last answer, and whether Read took it yet.
  bool FConnected = false;
  bool FAnswered = false;  // the last question was answered
  bool FTaken = true;
  bool FReset = false;
  std::int64_t FIn = 0, FOut = 0;
  std::chrono::nanoseconds FAt{0};
  std::chrono::nanoseconds FAnsweredAt{0};
  std::string FReason = "waiting for the router's first answer";
  std::string FDescribe;
  std::string FHost;
  std::array<std::uint8_t, 6> FAddress{};

  // The thread's.
  bool FHaveRaw = false;
  IRouterClient::TCounters FRaw;
  std::chrono::nanoseconds FChangedAt{0};
  TCounterWrap FWrapIn, FWrapOut;
  int FBits = 0;
  std::thread FThread;
};

// The router as the settings describe it, asked every intervalMs (a second
// at least).
std::unique_ptr<ICounterSource> MakeRouterSource(const TRouterSettings& settings,
                                                 std::int32_t intervalMs,
                                                 TRouterSource::TClock clock = {});
