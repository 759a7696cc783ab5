// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

// A thread of the meter's own that runs a step at an interval, woken by a
// timerfd, so that Qt's event loop sleeps through the ticks. Each step holds
// the tick's lock (TTickLock). It starts disarmed; arming and disarming are
// the window's thread's to do.
class TTickThread {
 public:
  // step: one tick, on the thread, under the lock. failed: the step threw
  // (on the thread, under the lock); no step runs after
  // that until Resume.
  TTickThread(std::function<void()> step, std::function<void(std::exception_ptr)> failed);
  ~TTickThread();
  TTickThread(const TTickThread&) = delete;
  TTickThread& operator=(const TTickThread&) = delete;

  // Makes the timer and the thread; false when the system gave neither (the
  // caller keeps its own timer).
  bool Start();
  bool Started() const { return FThread.joinable(); }
  // A step every intervalMs (1 at least; the settings bound it anyway).
  void SetInterval(int intervalMs);
  // Armed: the first step comes one interval from now. Disarmed: once this
  // returns no step runs until armed again.
  void Arm(bool armed);
  bool Armed() const;
  // Steps go on after a failure.
  void Resume();
  // Steps run so far.
  std::uint64_t Steps() const;

 private:
  void Loop();
  void SetTimer();

  std::function<void()> FStep;
  std::function<void(std::exception_ptr)> FFailed;
  int FTimerFd = -1;
  int FStopFd = -1;
  std::thread FThread;
  // Under the tick's lock.
  int FIntervalMs = 1000;
  bool FArmed = false;
  bool FFailing = false;
  std::uint64_t FSteps = 0;
};
