// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "measure/TrafficSampler.h"
#include "tick/FramePort.h"
#include "tick/MeterTick.h"
#include "tick/TickThread.h"

// What a tick on the thread leaves for the window's thread: only what the
// toolkit owns and what changed.
struct TTickNews {
  // A frame to show through the toolkit: whole (a skin, a zoom, a resize),
  // or a box the port could not put.
  std::optional<TFrameUpdate> Frame;
  // The tray's icon: the activity changed.
  std::optional<TActivity> Activity;
  // The tooltip's new text.
  std::optional<QString> Tip;

  bool Any() const { return Frame || Activity || Tip; }
};

// The meter's tick on a thread of its own: reads, samples, hands the bytes
// to the history sink and composes the frame (TMeterTick::Run), puts the
// changed box through the port, and posts the window's thread news only
// when the toolkit has something to change.
class TThreadTick {
 public:
  struct THooks {
    // On the thread, before the frame goes out (the sample log).
    std::function<void(const TTrafficSample&)> Sampled;
    // On the thread: hands news to the window's thread (a queued call).
    std::function<void(TTickNews)> Post;
    // On the thread: a tick threw; no tick runs until Resume.
    std::function<void(std::exception_ptr)> Failed;
  };
  // tick and port outlive this.
  TThreadTick(TMeterTick& tick, IFramePort& port, THooks hooks);

  // Starts the thread, its ticks off; false when the system gave no thread.
  bool Start() { return FThread.Start(); }
  void SetInterval(int intervalMs) { FThread.SetInterval(intervalMs); }
  // window: the native window the frame goes to, as the window's thread
  // found it usable (exposed, unscaled, its pixels the frame's); 0 where it
  // is not. Arms the ticks when the port takes it, disarms them otherwise;
  // returns whether the thread now ticks.
  bool Aim(std::uint32_t window);
  // The ticks stop (the program ends); Aim arms them again.
  void Stop();
  bool Ticking() const { return FThread.Armed(); }
  void Resume() { FThread.Resume(); }
  // The toolkit painted the window (an expose, a whole frame): its pixels
  // may reach the server after a box put since, so the next put is whole.
  void Painted();
  // The tray's icon may show another activity than the last (a new icon):
  // the next tick tells it.
  void ForgetActivity();
  // One tick, as the thread runs it.
  void Step();
  std::uint64_t Steps() const { return FThread.Steps(); }

 private:
  TMeterTick& FTick;
  IFramePort& FPort;
  THooks FHooks;
  // Under the tick's lock.
  std::uint32_t FWindow = 0;
  bool FPutWhole = true;
  std::optional<TActivity> FActivity;
  TTickThread FThread;
};
