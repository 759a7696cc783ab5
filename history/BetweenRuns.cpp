// SPDX-License-Identifier: MIT
#include "history/BetweenRuns.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "history/ByteUnits.h"

namespace {

__extension__ using TInt128 = __int128;

// Saturates instead of turning negative when a count passes the signed range.
std::int64_t AsBytes(std::uint64_t count) {
  return count > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                       : static_cast<std::int64_t>(count);
}

}  // namespace

// The checks run in order and the first to fail decides. Identity comes first, since counters of
// another boot, namespace or interface cannot be compared. Seconds is filled in from the clock
// checks on, Bytes and MostBytes only for TooMuch and Counted.
TBetweenRuns CompareWithStored(const TStoredLinkMark& stored, const TLink& link,
                               const TRunMark& now, std::uint64_t speedMbps) {
  TBetweenRuns found;
  const TRunMark& then = stored.Run;
  const TLinkMark& before = stored.Link;
  using V = TBetweenRunsVerdict;
  const auto verdict = [&](V v) {
    found.Verdict = v;
    return found;
  };
  // Two unreadable ids would compare equal, so an empty one counts as another boot.
  if (now.BootId.empty() || then.BootId != now.BootId) return verdict(V::OtherBoot);
  if (then.Namespace != now.Namespace) return verdict(V::OtherNamespace);
  if (before.Index != link.Index || before.Name != link.Name || before.Address != link.Address)
    return verdict(V::OtherInterface);
  // Also keeps the unsigned subtractions below from wrapping round.
  if (link.Received < before.Received || link.Sent < before.Sent) return verdict(V::WentDown);

  // The same boot: its clock only goes forward, and the wall clock must
  // have gone as far, or the time between (and the hour) is not known.
  const std::int64_t seconds = now.BootSeconds - then.BootSeconds;
  found.Seconds = seconds;
  if (seconds < 0) return verdict(V::ClockStepped);
  const TInt128 wall = static_cast<TInt128>(now.Utc) - then.Utc;
  // The tolerance grows by one percent of the time: an hour adds 36 s to the fixed part.
  const TInt128 slack = kClockSlackSeconds + seconds / 100;
  if (wall < seconds - slack || wall > seconds + slack) return verdict(V::ClockStepped);

  // A speed of 0 means unknown and takes the fallback rate. At 100 Mbps the bound grows by
  // 12,500,000 bytes a second.
  const std::uint64_t bits = speedMbps > 0 ? speedMbps * 1'000'000 : kUnknownLinkBits;
  const TInt128 most = static_cast<TInt128>(bits / 8) * (seconds + kBoundSlackSeconds);
  found.MostBytes =
      most > static_cast<TInt128>(UINT64_MAX) ? UINT64_MAX : static_cast<std::uint64_t>(most);
  const std::uint64_t received = link.Received - before.Received;
  const std::uint64_t sent = link.Sent - before.Sent;
  found.Bytes = {AsBytes(received), AsBytes(sent)};
  // Each direction is held against the bound by itself, not their sum.
  if (received > found.MostBytes || sent > found.MostBytes) return verdict(V::TooMuch);
  return verdict(V::Counted);
}

// Meant for a TooMuch result: if either direction broke the bound, the larger did, so that one is
// named.
std::string RefusalText(const std::string& name, const TBetweenRuns& found) {
  const bool received = found.Bytes.Received >= found.Bytes.Sent;
  return "Zindrel: " + name + ": " +
         FormatBytes(received ? found.Bytes.Received : found.Bytes.Sent) +
         (received ? " received" : " sent") + " between runs is more than the link carries in " +
         std::to_string(found.Seconds) + " s (" + FormatBytes(AsBytes(found.MostBytes)) +
         "); not counted";
}

std::string ReadBootId(const std::string& path) {
  // Without blocking, and only a regular file (procfs's is one): a FIFO
  // named there must not hold up the start.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {};
  struct stat st {};
  char line[128] = {};
  ssize_t got = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::read(fd, line, sizeof line - 1);
  ::close(fd);
  // An empty result, whether from a failed open, another kind of file or an empty read, makes
  // CompareWithStored answer OtherBoot.
  if (got <= 0) return {};
  line[got] = '\0';
  line[std::strcspn(line, "\r\n")] = '\0';
  return line;
}

// The inode number of this entry identifies the namespace; 0 stands for a failed stat.
std::uint64_t CurrentNetworkNamespace() {
  struct stat st {};
  if (::stat("/proc/self/ns/net", &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_ino);
}

std::int64_t BootSecondsNow() {
  timespec ts{};
  // CLOCK_BOOTTIME goes on counting during suspend, unlike CLOCK_MONOTONIC, so a sleep between
  // runs does not look like a stepped wall clock.
  if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return 0;
  return static_cast<std::int64_t>(ts.tv_sec);
}
