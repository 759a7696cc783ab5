// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/Error.h"
#include "core/Settings.h"

// One way of asking a router for its WAN port's counters: SNMP (net-snmp)
// or UPnP IGD (miniupnpc). Only read-only questions: nothing is opened or
// changed on the router. Called from the router's poll thread alone. No Qt.
class IRouterClient {
 public:
  virtual ~IRouterClient() = default;

  // Why a question failed: a ZD_TRANSLATE_NOOP("EZDError", ...) message.
  using TProblem = std::optional<EZDError>;
  // Finds the router (and its WAN port); false with why in problem. Asked
  // again after a failed Ask.
  virtual bool Connect(TProblem& problem) = 0;
  struct TCounters {
    std::uint64_t In = 0;
    std::uint64_t Out = 0;
    int Bits = 64;      // 32: the counters wrap at 4 GiB
    bool Down = false;  // the router says the WAN port's link is down
  };
  // One question for both counters; false with why in problem.
  virtual bool Ask(TCounters& counters, TProblem& problem) = 0;
  // The router's IPv4 address as asked ("" before Connect).
  virtual std::string Host() const = 0;
  // What is read, for the tooltip ("SNMP 10.0.0.1, eth0"): never the
  // community.
  virtual std::string Describe() const = 0;
};

// Problems both clients may have.
EZDError NoGateway();
EZDError Unresolved(const std::string& address);

// The client the settings ask for.
std::unique_ptr<IRouterClient> MakeRouterClient(const TRouterSettings& settings);
// An answer slower than this counts as none.
inline constexpr int kRouterTimeoutMs = 1000;
