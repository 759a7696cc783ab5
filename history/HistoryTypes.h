// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

// Traffic is kept in quarter-hour buckets of UTC time: every time zone's
// offset is a whole number of quarter hours, so a local day (or hour) is
// always an exact sum of buckets, in Kolkata and Kathmandu too.
inline constexpr std::int64_t kSlotSeconds = 900;

// The bucket that holds a moment (seconds since the Unix epoch, UTC).
constexpr std::int64_t SlotOf(std::int64_t utcSeconds) {
  return utcSeconds >= 0 ? utcSeconds / kSlotSeconds
                         : (utcSeconds - kSlotSeconds + 1) / kSlotSeconds;
}

// An interface as the history tells them apart: its name and, where it has
// one, its hardware address, so that a name re-used by another device keeps
// its own totals.
struct TInterfaceKey {
  std::string Name;
  std::array<std::uint8_t, 6> Address{};

  bool operator==(const TInterfaceKey&) const = default;
};

// "aa:bb:cc:dd:ee:ff", or "" for an interface without an address (all zeros).
std::string AddressText(const std::array<std::uint8_t, 6>& address);
// The reverse: false (address all zeros) for text that is not six hex pairs.
bool ParseAddressText(const std::string& text, std::array<std::uint8_t, 6>& address);

// a + b, held at the int64 limits: a damaged or edited file may store
// counts whose sum no real link reaches.
constexpr std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

// Bytes received and sent.
struct TTrafficTotals {
  std::int64_t Received = 0;
  std::int64_t Sent = 0;

  TTrafficTotals& operator+=(const TTrafficTotals& other) {
    Received = SaturatingAdd(Received, other.Received);
    Sent = SaturatingAdd(Sent, other.Sent);
    return *this;
  }
  std::int64_t Both() const { return SaturatingAdd(Received, Sent); }
  bool operator==(const TTrafficTotals&) const = default;
};

// One stored bucket.
struct TTrafficBucket {
  std::int64_t Slot = 0;
  TTrafficTotals Bytes;
};
