// SPDX-License-Identifier: MIT
#include "router/RouterModule.h"

#include <type_traits>

#include "router/RouterSource.h"

static_assert(std::is_same_v<TRouterClock, TRouterSource::TClock>);

extern "C" __attribute__((visibility("default"))) ICounterSource* ZindrelRouter_MakeSource(
    const TRouterSettings& settings, std::int32_t intervalMs, const TRouterClock& clock) {
  return MakeRouterSource(settings, intervalMs, clock).release();
}

// The loader looks the entry up by name: the name and the type must agree.
static_assert(std::is_same_v<decltype(&ZindrelRouter_MakeSource), TMakeRouterSourceEntry>);
