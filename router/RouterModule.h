// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "core/Settings.h"
#include "measure/CounterSource.h"

// libzindrel-router.so: the router's source with net-snmp and miniupnpc
// behind it, loaded only by a feed that reads the router. Module and loader
// come from the same build, so C++ types cross between them as they are.

inline constexpr const char* kRouterModuleFile = "libzindrel-router.so";
inline constexpr const char* kRouterModuleEntry = "ZindrelRouter_MakeSource";

// Monotonic; empty: steady_clock.
using TRouterClock = std::function<std::chrono::nanoseconds()>;

extern "C" {
// The module's one export: the router's source as the settings describe
// it, asked every intervalMs (a second at least). The caller owns it.
using TMakeRouterSourceEntry = ICounterSource* (*)(const TRouterSettings& settings,
                                                   std::int32_t intervalMs,
                                                   const TRouterClock& clock);
}
