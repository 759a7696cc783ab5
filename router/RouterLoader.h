// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>

#include "core/Settings.h"
#include "measure/CounterSource.h"
#include "router/RouterModule.h"

// The router's source from libzindrel-router.so, so that a program which
// reads an interface never maps net-snmp, libcrypto or miniupnpc. The module
// is found through the calling program's RUNPATH and stays loaded (the
// router's poll thread may outlive its source). A module that cannot be
// loaded gives a source that reads as no data, with the loader's reason.
// No Qt, no net-snmp.
std::unique_ptr<ICounterSource> LoadRouterSource(const TRouterSettings& settings,
                                                 std::int32_t intervalMs, TRouterClock clock = {});
