// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>

#include "netwatch/StatsLibrary.h"

// The tick's lock. It is the statistics library's own: a tick holds it from
// reading the counters to putting its frame out, and the window's thread
// holds it whenever it touches the tick (settings, skin, selection, frame
// pixels, tooltip), so the library and the tick see one thread at a time.
// Recursive: a holder may call into the tick, which takes it again.
class TTickLock {
 public:
  TTickLock() : FLock(StatsLibrary::Mutex()) {}
  TTickLock(const TTickLock&) = delete;
  TTickLock& operator=(const TTickLock&) = delete;

 private:
  std::lock_guard<std::recursive_mutex> FLock;
};
