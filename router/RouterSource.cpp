// SPDX-License-Identifier: MIT
#include "router/RouterSource.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "links/Links.h"
#include "router/CounterWrap.h"
#include "router/Gateway.h"
#include "router/SnmpClient.h"
#include "router/UpnpClient.h"

std::unique_ptr<IRouterClient> MakeRouterClient(const TRouterSettings& settings) {
  if (settings.Protocol == TRouterSettings::TProtocol::Snmp)
    return std::make_unique<TSnmpClient>(settings);
  return std::make_unique<TUpnpClient>(settings);
}

EZDError NoGateway() {
  return EZDError(ZD_TRANSLATE_NOOP("EZDError", "デフォルト ゲートウェイがありません"), {});
}

EZDError Unresolved(const std::string& address) {
  return EZDError(ZD_TRANSLATE_NOOP("EZDError", "ルーターのアドレス %1 を解決できません"),
                  {address});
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

struct TRouterSource::TState {
  TState(std::unique_ptr<IRouterClient> client, std::int32_t periodMs, TClock clock)
      : Client(std::move(client)), PeriodMs(periodMs), Clock(std::move(clock)) {}

  void Run();
  void Poll();
  TSourceReading Read();

  // The thread's alone.
  std::unique_ptr<IRouterClient> Client;
  const std::int32_t PeriodMs;
  const TClock Clock;
  bool HaveRaw = false;
  IRouterClient::TCounters Raw;
  std::chrono::nanoseconds ChangedAt{0};
  TCounterWrap WrapIn, WrapOut;
  int Bits = 0;

  // Under Lock: the last answer, and whether Read took it yet.
  std::mutex Lock;
  std::condition_variable Wake, Ended;
  bool Quit = false, Finished = false;
  bool Connected = false;
  bool Answered = false;  // the last question was answered
  bool Down = false;      // and said the WAN port is down
  bool Taken = true;
  bool Reset = false;
  std::int64_t In = 0, Out = 0;
  std::chrono::nanoseconds At{0}, AnsweredAt{0};
  IRouterClient::TProblem Problem =
      EZDError(ZD_TRANSLATE_NOOP("EZDError", "ルーターの最初の応答を待っています"), {});
  std::string Description;
  std::string Host;
  std::array<std::uint8_t, 6> Address{};
};

TRouterSource::TRouterSource(std::unique_ptr<IRouterClient> client, std::int32_t intervalMs,
                             TClock clock)
    : FState(std::make_shared<TState>(std::move(client), PeriodFor(intervalMs),
                                      clock ? std::move(clock) : TClock([] {
                                        return std::chrono::steady_clock::now().time_since_epoch();
                                      }))),
      FPeriodMs(PeriodFor(intervalMs)) {
  std::thread([state = FState] { state->Run(); }).detach();
}

TRouterSource::~TRouterSource() {
  std::unique_lock<std::mutex> lock(FState->Lock);
  FState->Quit = true;
  FState->Wake.notify_all();
  FState->Ended.wait_for(lock, kEndWait, [this] { return FState->Finished; });
}

void TRouterSource::TState::Run() {
  using std::chrono::milliseconds;
  auto next = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(Lock);
  while (!Quit) {
    lock.unlock();
    Poll();
    lock.lock();
    // A late answer keeps the rhythm rather than asking twice at once.
    next += milliseconds(PeriodMs);
    const auto now = std::chrono::steady_clock::now();
    if (next <= now) next = now + milliseconds(PeriodMs);
    Wake.wait_until(lock, next, [this] { return Quit; });
  }
  Finished = true;
  Ended.notify_all();
}

// Outside the lock: the question may take up to its timeout.
void TRouterSource::TState::Poll() {
  IRouterClient::TProblem problem;
  bool connected = true;
  if (!Connected) connected = Client->Connect(problem);
  IRouterClient::TCounters counters;
  const auto asked = Clock();
  const bool answered = connected && Client->Ask(counters, problem);
  const auto at = Clock();
  const bool late = answered && at - asked > std::chrono::milliseconds(kRouterTimeoutMs);
  const std::string description = Client->Describe();
  const std::string host = Client->Host();
  // The neighbour table has the router once it answered.
  const std::array<std::uint8_t, 6> address =
      answered && (host != Host || Address == std::array<std::uint8_t, 6>{})
          ? ReadNeighbourAddress(host)
          : Address;
  std::lock_guard<std::mutex> lock(Lock);
  Connected = connected && answered;
  Description = description;
  if (!answered || late) {
    Answered = false;
    HaveRaw = false;
    Problem =
        late ? EZDError(ZD_TRANSLATE_NOOP("EZDError", "ルーターの応答に 1 秒以上かかりました"), {})
             : problem;
    return;
  }
  // Agents refresh their counters every few seconds (Debian's snmpd every
  // 3 s): an answer the same as the last one stands for nothing new, the
  // last rate holds, and the next change is spread over the time since the
  // last one. Past kHoldNothingNew it is an idle line.
  const bool unchanged = HaveRaw && counters.In == Raw.In && counters.Out == Raw.Out;
  HaveRaw = true;
  Raw = counters;
  Answered = true;
  Down = counters.Down;
  AnsweredAt = at;
  Problem.reset();
  Host = host;
  Address = address;
  if (unchanged && at - ChangedAt < kHoldNothingNew) return;
  if (!unchanged) ChangedAt = at;
  // A counter seen past 32 bits is a 64-bit one from then on.
  const int bits = counters.Bits > Bits ? counters.Bits : Bits;
  if (bits != Bits) {
    WrapIn = TCounterWrap(bits);
    WrapOut = TCounterWrap(bits);
    Bits = bits;
  }
  const TCounterWrap::TStep in = WrapIn.Feed(counters.In, at);
  const TCounterWrap::TStep out = WrapOut.Feed(counters.Out, at);
  Reset = Reset || in.Reset || out.Reset;
  In = in.Total;
  Out = out.Total;
  At = at;
  Taken = false;
}

TSourceReading TRouterSource::TState::Read() {
  std::lock_guard<std::mutex> lock(Lock);
  TSourceReading r;
  r.Name = kRouterName;
  r.Address = Address;
  r.In = In;
  r.Out = Out;
  r.At = At;
  // A question still out past its timeout is no answer, whatever the
  // client's own (miniupnpc waits for seconds).
  const auto overdue = std::chrono::milliseconds(PeriodMs + kRouterTimeoutMs);
  if (Answered && Clock() - AnsweredAt > overdue) {
    Answered = false;
    Problem = EZDError(ZD_TRANSLATE_NOOP("EZDError", "1 秒以内にルーターの応答がありません"), {});
  }
  if (!Answered) {
    r.Fresh = false;
    r.State = TSourceState::NoData;
    r.Problem = Problem;
    return r;
  }
  if (Down) r.State = TSourceState::Down;
  r.New = !Taken;
  r.Same = !Reset;
  Taken = true;
  Reset = false;
  return r;
}

TSourceReading TRouterSource::Read() {
  return FState->Read();
}

std::string TRouterSource::Describe() const {
  std::lock_guard<std::mutex> lock(FState->Lock);
  return FState->Description;
}
