// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "measure/TrafficSampler.h"
#include "tick/ThreadTick.h"

class QWidget;
class QTimer;
class IFramePort;
class TPlatform;
class TMeterTick;

// Which road the meter's tick takes. On X11, while the window is exposed,
// unscaled and unzoomed, a thread of its own ticks and puts the frame past
// Qt, and Qt's loop is woken only for the tray's icon, the tooltip and
// whole frames; everywhere else (Wayland, offscreen, a zoom, a scaled
// screen, a hidden window) Qt's timer ticks as it always did. The window's
// state is read on a change (an expose, a show or hide, a screen, a new
// native window, a zoom) and handed to the thread, never asked on a tick.
// ZINDREL_TICK_THREAD=0 keeps every tick on Qt's road.
class TTickRoad : public QObject {
 public:
  struct THooks {
    // On the tick thread, under the tick's lock, before the frame goes out.
    std::function<void(const TTrafficSample&)> Sampled;
    // On the window's thread: what the toolkit must change after a tick on
    // the thread.
    std::function<void(const TTickNews&)> Show;
    // The zoom in effect.
    std::function<int()> Zoom;
  };
  // timer is Qt's road; window, platform and tick outlive this.
  TTickRoad(QWidget* window, TPlatform& platform, TMeterTick& tick, QTimer* timer, THooks hooks);
  ~TTickRoad() override;

  // The ticks begin, on whichever road serves now.
  void Start();
  // No tick runs once this returns, on either road.
  void Stop();
  bool Running() const { return FRunning; }
  void SetInterval(int intervalMs);
  // Reads the window's state again (soon, on this thread): the road may change.
  void WindowChanged();
  // Whether the thread ticks now.
  bool OnThread() const;
  // The toolkit painted the window.
  void Painted();
  // A new tray icon: the next tick tells it the activity.
  void ForgetActivity();
  std::uint64_t ThreadSteps() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Reconsider();
  void Watch();

  QWidget* FWindow;
  TPlatform& FPlatform;
  QTimer* FTimer;
  THooks FHooks;
  std::unique_ptr<IFramePort> FPort;
  std::unique_ptr<TThreadTick> FThread;
  bool FRunning = false;
  bool FPending = false;
};
