// SPDX-License-Identifier: MIT
#include "router/RouterSource.h"

#include <utility>

#include "links/Links.h"
#include "router/Gateway.h"
#include "router/SnmpClient.h"
#include "router/UpnpClient.h"

std::unique_ptr<IRouterClient> MakeRouterClient(const TRouterSettings& settings) {
  if (settings.Protocol == TRouterSettings::TProtocol::Snmp)
    return std::make_unique<TSnmpClient>(settings);
  return std::make_unique<TUpnpClient>(settings);
}

std::unique_ptr<ICounterSource> MakeRouterSource(const TRouterSettings& settings,
                                                 std::int32_t intervalMs,
                                                 TRouterSource::TClock clock) {
  return std::make_unique<TRouterSource>(MakeRouterClient(settings), intervalMs, std::move(clock));
}

std::int32_t TRouterSource::PeriodFor(std::int32_t intervalMs) {
  // Routers are slow and some limit the rate of questions.
  return intervalMs < 1000 ? 1000 : intervalMs;
}

TRouterSource::TRouterSource(std::unique_ptr<IRouterClient> client, std::int32_t intervalMs,
                             TClock clock)
    : FClient(std::move(client)),
      FPeriodMs(PeriodFor(intervalMs)),
      FClock(clock ? std::move(clock)
                   : TClock([] { return std::chrono::steady_clock::now().time_since_epoch(); })) {
  FThread = std::thread([this] { Run(); });
}

TRouterSource::~TRouterSource() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FQuit = true;
  }
  FWake.notify_all();
  FThread.join();
}

void TRouterSource::Run() {
  using std::chrono::milliseconds;
  auto next = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(FLock);
  while (!FQuit) {
    lock.unlock();
    Poll();
    lock.lock();
    // A late answer keeps the rhythm rather than asking twice at once.
    next += milliseconds(FPeriodMs);
    const auto now = std::chrono::steady_clock::now();
    if (next <= now) next = now + milliseconds(FPeriodMs);
    FWake.wait_until(lock, next, [this] { return FQuit; });
  }
}

// Outside the lock: the question may take up to its timeout.
void TRouterSource::Poll() {
  std::string error;
  bool connected = true;
  if (!FConnected) connected = FClient->Connect(error);
  IRouterClient::TCounters counters;
  const auto asked = FClock();
  const bool answered = connected && FClient->Ask(counters, error);
  const auto at = FClock();
  const bool late = answered && at - asked > std::chrono::milliseconds(kRouterTimeoutMs);
  std::lock_guard<std::mutex> lock(FLock);
  FConnected = connected && answered;
  FDescribe = FClient->Describe();
  if (!answered || late) {
    FAnswered = false;
    FHaveRaw = false;
    FReason = late ? "the router took longer than 1 s to answer" : error;
    return;
  }
  // Agents refresh their counters every few seconds (Debian's snmpd every
  // 3 s): an answer the same as the last one stands for nothing new, the
  // last rate holds, and the next change is spread over the time since the
  // last one. Past kHoldNothingNew it is an idle line.
  const bool unchanged = FHaveRaw && counters.In == FRaw.In && counters.Out == FRaw.Out;
  FHaveRaw = true;
  FRaw = counters;
  FAnswered = true;
  FAnsweredAt = at;
  FReason.clear();
  if (unchanged && at - FChangedAt < kHoldNothingNew) return;
  if (!unchanged) FChangedAt = at;
  // A counter seen past 32 bits is a 64-bit one from then on.
  const int bits = counters.Bits > FBits ? counters.Bits : FBits;
  if (bits != FBits) {
    FWrapIn = TCounterWrap(bits);
    FWrapOut = TCounterWrap(bits);
    FBits = bits;
  }
  const TCounterWrap::TStep in = FWrapIn.Feed(counters.In, at);
  const TCounterWrap::TStep out = FWrapOut.Feed(counters.Out, at);
  if (FHost != FClient->Host()) {
    FHost = FClient->Host();
    FAddress = {};
  }
  if (FAddress == std::array<std::uint8_t, 6>{}) FAddress = ReadNeighbourAddress(FHost);
  FReset = FReset || in.Reset || out.Reset;
  FIn = in.Total;
  FOut = out.Total;
  FAt = at;
  FTaken = false;
}

TSourceReading TRouterSource::Read() {
  std::lock_guard<std::mutex> lock(FLock);
  TSourceReading r;
  r.Name = kRouterName;
  r.Address = FAddress;
  r.In = FIn;
  r.Out = FOut;
  r.At = FAt;
  // A question still out past its timeout is no answer, whatever the
  // client's own (miniupnpc waits for seconds).
  const auto overdue = std::chrono::milliseconds(FPeriodMs + kRouterTimeoutMs);
  if (FAnswered && FClock() - FAnsweredAt > overdue) {
    FAnswered = false;
    FReason = "no answer from the router within 1 s";
  }
  if (!FAnswered) {
    r.Fresh = false;
    r.State = TSourceState::NoData;
    r.Reason = FReason;
    return r;
  }
  r.New = !FTaken;
  r.Same = !FReset;
  FTaken = true;
  FReset = false;
  return r;
}

std::string TRouterSource::Describe() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FDescribe;
}
