// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Where a tick hands the bytes the watched interface moved: the traffic
// history, or nothing for a meter without one.
class ITrafficSink {
 public:
  virtual ~ITrafficSink() = default;
  // The bytes one tick counted (name and 6-byte address as the library
  // gives them), and the counters they end at (as the library read them),
  // so that a history can tell them from bytes it counted otherwise.
  virtual void Record(const char* name, const std::uint8_t* address, std::int64_t received,
                      std::int64_t sent, std::int64_t receivedCounter,
                      std::int64_t sentCounter) = 0;
  // Asked once, after the first tick named the interface: today's stored
  // totals are read now rather than at the first timed flush.
  virtual void FirstTick() = 0;
};
