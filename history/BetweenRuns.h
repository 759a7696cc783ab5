// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryTypes.h"
#include "links/Links.h"

// The bytes an interface moved while no writer of the history ran: each
// flush stores every link's counters as the history has accounted for
// them, with where and when (the kernel's boot, the network namespace, the
// time); the next writer's first look at the links counts what the kernel
// counted since, where it can be sure that it is the same interface of the
// same boot and that the figure is possible. Everything else adds nothing.

// A link's counters as the history has accounted for them.
struct TLinkMark {
  std::int32_t Index = 0;  // kernel ifindex
  std::string Name;
  std::array<std::uint8_t, 6> Address{};
  std::uint64_t Received = 0, Sent = 0;

  bool operator==(const TLinkMark&) const = default;
};

// Where and when a writer runs: the kernel's boot id, the network
// namespace (the inode of /proc/self/ns/net), the wall clock (UTC seconds)
// and the seconds since the boot (CLOCK_BOOTTIME, suspend included).
struct TRunMark {
  std::string BootId;
  std::uint64_t Namespace = 0;
  std::int64_t Utc = 0;
  std::int64_t BootSeconds = 0;

  bool operator==(const TRunMark&) const = default;
};

// Every link's counters at one flush, with where and when.
struct TLinkCounters {
  std::vector<TLinkMark> Links;
  TRunMark Run;
};

// One row of the stored counters.
struct TStoredLinkMark {
  TLinkMark Link;
  TRunMark Run;

  bool operator==(const TStoredLinkMark&) const = default;
};

// What comparing a link with its stored counters found.
enum class TBetweenRunsVerdict {
  Counted,         // Bytes is what it moved in between (may be zero)
  OtherBoot,       // the machine restarted, or either boot id is unknown
  OtherNamespace,  // another network namespace's interface of that name
  OtherInterface,  // another kernel index or hardware address: re-created
  WentDown,        // a counter is lower than stored: the interface was reset
  ClockStepped,    // the wall clock disagrees with the time since the boot
  TooMuch,         // more than the link could carry in the time between
};

struct TBetweenRuns {
  TBetweenRunsVerdict Verdict = TBetweenRunsVerdict::OtherBoot;
  TTrafficTotals Bytes;         // what the counters moved: Counted and TooMuch
  std::int64_t Seconds = 0;     // since the stored counters (boot time)
  std::uint64_t MostBytes = 0;  // TooMuch: the bound a direction passed
};

// Where the link speed is unknown, the bound assumes this (bit/s).
inline constexpr std::uint64_t kUnknownLinkBits = 100'000'000'000;
// Slack for the moments between reading the counters and the clocks.
inline constexpr std::int64_t kBoundSlackSeconds = 10;
// How far the wall clock may drift from the time since the boot (NTP
// slewing, a clock set by a few seconds) before it is not trusted: this
// much, plus a hundredth of the time between.
inline constexpr std::int64_t kClockSlackSeconds = 120;

// The rule for one link, now seen as link in run now, stored as stored
// (of the same name). speedMbps: the link's speed, 0 where unknown.
TBetweenRuns CompareWithStored(const TStoredLinkMark& stored, const TLink& link,
                               const TRunMark& now, std::uint64_t speedMbps);

// The line on stderr for a refused figure (TooMuch), naming the interface.
std::string RefusalText(const std::string& name, const TBetweenRuns& found);

// The kernel's boot id, read from path (normally
// /proc/sys/kernel/random/boot_id): its first line, "" where unreadable.
std::string ReadBootId(const std::string& path);
inline constexpr const char* kBootIdPath = "/proc/sys/kernel/random/boot_id";
// This process's network namespace (0 where unknown) and CLOCK_BOOTTIME.
std::uint64_t CurrentNetworkNamespace();
std::int64_t BootSecondsNow();
