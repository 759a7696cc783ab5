// SPDX-License-Identifier: MIT
#include "tick/TickThread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>

#include "tick/TickLock.h"

// Runs a step at a steady interval on a thread of its own. Loop sleeps in poll on a timer, set
// through Arm and SetInterval, and on an event the destructor writes to end it. The flags and the
// step count are shared under the tick's lock, which Loop takes anew for each step.
TTickThread::TTickThread(std::function<void()> step, std::function<void(std::exception_ptr)> failed)
    : FStep(std::move(step)), FFailed(std::move(failed)) {}

// The destroying thread must not hold the tick's lock: Loop may be waiting for it, and the join
// would never return.
TTickThread::~TTickThread() {
  if (FThread.joinable()) {
    const std::uint64_t one = 1;
    // The thread polls this descriptor with the timer's: a write ends it.
    while (::write(FStopFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    FThread.join();
  }
  if (FTimerFd >= 0) ::close(FTimerFd);
  if (FStopFd >= 0) ::close(FStopFd);
}

bool TTickThread::Start() {
  if (FThread.joinable()) return true;
  FTimerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  FStopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FTimerFd < 0 || FStopFd < 0) return false;
  try {
    FThread = std::thread([this] { Loop(); });
  } catch (const std::exception&) {
    return false;
  }
  ::pthread_setname_np(FThread.native_handle(), "zindrel-tick");
  return true;
}

void TTickThread::SetTimer() {
  // All zeros stops the timer, which is the disarmed case. Armed with 1500 ms, it gets 1 s and
  // 500,000,000 ns, and first fires one full interval from now.
  itimerspec spec{};
  if (FArmed) {
    spec.it_interval.tv_sec = FIntervalMs / 1000;
    spec.it_interval.tv_nsec = static_cast<long>(FIntervalMs % 1000) * 1'000'000;
    spec.it_value = spec.it_interval;
  }
  ::timerfd_settime(FTimerFd, 0, &spec, nullptr);
}

void TTickThread::SetInterval(int intervalMs) {
  const TTickLock lock;
  // An interval of 0 would stop the timer, so 1 ms is the least.
  FIntervalMs = std::max(intervalMs, 1);
  if (FArmed && FTimerFd >= 0) SetTimer();
}

void TTickThread::Arm(bool armed) {
  const TTickLock lock;
  // Arming twice leaves the running interval alone instead of starting it over.
  if (FTimerFd < 0 || armed == FArmed) return;
  FArmed = armed;
  SetTimer();
}

bool TTickThread::Armed() const {
  const TTickLock lock;
  return FArmed;
}

void TTickThread::Resume() {
  const TTickLock lock;
  FFailing = false;
}

std::uint64_t TTickThread::Steps() const {
  const TTickLock lock;
  return FSteps;
}

void TTickThread::Loop() {
  pollfd fds[2] = {{FTimerFd, POLLIN, 0}, {FStopFd, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the timer, so a stop wins over a tick due at the same time.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    // The count of expirations: ticks missed while busy are not made up.
    std::uint64_t expirations = 0;
    // Setting the timer between poll and read clears the expiration; the non-blocking read then
    // fails rather than hang.
    if (::read(FTimerFd, &expirations, sizeof expirations) < 0) continue;
    const TTickLock lock;
    // Disarmed since the timer fired: the step is not wanted any more.
    if (!FArmed || FFailing) continue;
    ++FSteps;
    try {
      FStep();
    } catch (...) {
      // The timer keeps firing, but the check above skips each step until Resume.
      FFailing = true;
      if (FFailed) FFailed(std::current_exception());
    }
  }
}
