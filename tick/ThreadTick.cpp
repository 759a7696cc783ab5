// SPDX-License-Identifier: MIT
#include "tick/ThreadTick.h"

#include <utility>

#include "tick/TickLock.h"

// Joins the meter's tick to its thread: Step runs one tick, sends the changed box through the port
// and posts what is left for the window's thread. Aim decides whether ticks run and where they
// draw. FThread is declared last, so it is destroyed first and its thread joined while the hooks
// and state still exist.
TThreadTick::TThreadTick(TMeterTick& tick, IFramePort& port, THooks hooks)
    : FTick(tick),
      FPort(port),
      FHooks(std::move(hooks)),
      FThread([this] { Step(); }, FHooks.Failed) {}

bool TThreadTick::Aim(std::uint32_t window) {
  const TTickLock lock;
  if (window != FWindow) {
    // A refused window is stored as 0, so asking for it again tries the port again.
    FWindow = FPort.Aim(window) ? window : 0;
    FPutWhole = true;
  }
  FThread.Arm(FWindow != 0 && FThread.Started());
  return FThread.Armed();
}

void TThreadTick::Stop() {
  const TTickLock lock;
  FThread.Arm(false);
  FWindow = 0;
  FPort.Aim(0);
}

void TThreadTick::Painted() {
  const TTickLock lock;
  FPutWhole = true;
}

void TThreadTick::ForgetActivity() {
  const TTickLock lock;
  FActivity.reset();
}

void TThreadTick::Step() {
  const TTickLock lock;
  const TTickResult tick = FTick.Run();
  if (FHooks.Sampled) FHooks.Sampled(tick.Sample);
  TTickNews news;
  const TFrameUpdate& frame = tick.Frame;
  if (frame.Any && frame.Whole) {
    news.Frame = frame;
  } else if (frame.Any && !frame.Box.Empty()) {
    const TBitmap& buffer = FTick.Frame().FBuffer;
    const int w = buffer.Width(), h = buffer.Height();
    const TDamageBox& box = frame.Box;
    // While FPutWhole is set the box grows to the full buffer; only a successful put clears it.
    const bool put =
        FPutWhole ? FPort.Put(buffer.Pixels(), w, h, 0, 0, w, h)
                  : FPort.Put(buffer.Pixels(), w, h, box.Left, box.Top, box.Width(), box.Height());
    if (put)
      FPutWhole = false;
    else
      news.Frame = frame;
  }
  // An empty FActivity differs from any activity, so the first tick and the one after
  // ForgetActivity report it.
  if (FActivity != tick.Sample.Activity) {
    FActivity = tick.Sample.Activity;
    news.Activity = tick.Sample.Activity;
  }
  if (tick.Tip) {
    // A copy of its own: the follower's text stays this thread's alone.
    news.Tip = QString(tick.Tip->constData(), tick.Tip->size());
  }
  if (news.Any() && FHooks.Post) FHooks.Post(std::move(news));
}
