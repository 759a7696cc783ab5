// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tick/FramePort.h"

class QWidget;

// What the meter asks of the windowing system beyond what Qt offers, behind
// one door: x11/ talks to the X server, unsupported/ is the one for every
// other platform (Wayland, offscreen), where each request does nothing and
// the caller takes Qt's own road.
class TPlatform {
 public:
  virtual ~TPlatform() = default;

  // The box left, top, width x height of a frame of 0x00RRGGBB pixels,
  // stride pixels wide and rows high, to the same place in widget's window,
  // past Qt's backing store. False: nothing was sent, repaint through Qt.
  virtual bool PutFrame(QWidget* widget, const std::uint32_t* frame, int stride, int rows, int left,
                        int top, int width, int height) = 0;
  // On every show of the meter's window: keep it out of taskbars and pagers,
  // and have exposes repaint it from its frame rather than a stale store.
  virtual void WindowShown(QWidget* widget) = 0;
  // Where widget's window is on the desktop as the windowing system has it
  // now (Qt's pos() may lag behind the window manager); nothing where the
  // platform cannot tell or places windows itself.
  virtual std::optional<QPoint> WindowPosition(QWidget* widget) = 0;
  // A port through which a tick thread puts the frame to the meter's
  // window on a connection of its own; nullptr where there is none (the
  // ticks stay on Qt's road).
  virtual std::unique_ptr<IFramePort> MakeFramePort() { return nullptr; }
  // The native window of widget where a frame put past Qt shows as it is
  // (exposed, its device pixel ratio 1); 0 otherwise. Read on a change of
  // the window, not on a tick.
  virtual std::uint32_t DirectWindow(QWidget* /*widget*/) { return 0; }
};

// The platform for Qt's plugin name (QGuiApplication::platformName()):
// X11 for "xcb", the null one for anything else.
std::unique_ptr<TPlatform> MakePlatform(const QString& platformName);
std::unique_ptr<TPlatform> MakeX11Platform();
std::unique_ptr<TPlatform> MakeNullPlatform();

// Before the application object exists.
//
// Prefers the X11 platform (XWayland) where both it and Wayland are offered
// and the user chose none, so position and stay-on-top keep working.
void PreferX11Platform();

// The meter's window is tiny: a plain PutImage of the changed pixels costs
// less than a shared-memory segment, whose completion event wakes this
// process and its event thread on every frame. Qt reads the switch while it
// connects to the display; Release takes it back afterwards, so that
// programs started from the meter do not inherit it.
class TNoSharedImages {
 public:
  TNoSharedImages();
  ~TNoSharedImages() { Release(); }
  TNoSharedImages(const TNoSharedImages&) = delete;
  TNoSharedImages& operator=(const TNoSharedImages&) = delete;
  void Release();

 private:
  bool FSet;
};

// What to tell once on stderr where the platform lets no client place its
// window, as Wayland does: the saved position is not applied there. Empty
// elsewhere.
std::string PlacementNote(const QString& platformName);
