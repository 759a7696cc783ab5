// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Error.h"

// Where the meter's counters come from: an interface of this machine through
// the statistics library, or another device that publishes its own (the home
// router). The tick and the feed each own one; nothing reads counters through
// a selection shared by the whole process. No Qt.

enum class TSourceState {
  Up,      // counters read now
  Down,    // there, but the link is down (counters still read)
  Gone,    // the chosen interface is not there now
  NoData,  // asked and not answered: Problem says why
};

struct TSourceReading {
  std::string Name;                       // as stored in AdapterName; "" for none
  std::array<std::uint8_t, 6> Address{};  // zeros where there is none
  std::int64_t In = 0;                    // octets received, 64-bit, never wrapping
  std::int64_t Out = 0;
  // false: the read failed and the counters are an earlier read's.
  bool Fresh = true;
  // false: fresh, but nothing new since the last read (a polled source
  // between two answers); the last sample stands.
  bool New = true;
  // false: another interface, or the same name re-created, since the last
  // read: a new measurement starts.
  bool Same = true;
  TSourceState State = TSourceState::Up;
  // NoData: why, as a message the user interface translates (ErrorText).
  std::optional<EZDError> Problem;
  // When the counters were taken, on the caller's monotonic clock; none: now.
  std::optional<std::chrono::nanoseconds> At;
};

class ICounterSource {
 public:
  virtual ~ICounterSource() = default;
  // Reads the counters once; never blocks on the network.
  virtual TSourceReading Read() = 0;
  // The network changed: the source finds its interface again. False when
  // it is now another one (or re-created): a new measurement starts.
  virtual bool Refresh() = 0;
  // A line for the tooltip: what is read and how ("" for nothing beyond
  // the name).
  virtual std::string Describe() const { return {}; }
};
