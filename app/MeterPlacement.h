// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>

class QEvent;
class QMouseEvent;
class QWidget;

// Where the meter's window is and how large: the skin's size at the zoom in
// use, kept wholly on a screen, and moved by a left drag unless its place is
// fixed.
class TMeterPlacement : public QObject {
  Q_OBJECT

 public:
  // Sizes window for clientSize at the default zoom.
  TMeterPlacement(QWidget* window, QSize clientSize);

  // The zoom in use, 1 to 4.
  int Zoom() const { return FZoom; }
  // Sizes the window for the zoom (1 to 4); the top-left corner stays where
  // it is on the desktop. Returns false when nothing changed.
  bool SetZoom(int zoom);
  // The skin's size, before zooming.
  void SetClientSize(std::int32_t width, std::int32_t height);

  // Moves the window to a stored place, however far off (an edited file).
  void MoveTo(std::int32_t left, std::int32_t top);

  // The settings and the skin gave the window its place and size: from now
  // on it is kept on a screen, now and whenever the screens change.
  void StartKeepingOnScreen();
  // Moves the window whole onto the nearest screen's usable area, unless all
  // of it shows already.
  void KeepOnScreen();

  // Where the windowing system has the window's inside now (nothing: it
  // cannot tell). A move it reports that this contradicts is taken back:
  // Qt has been seen to take a stray configure event's (0, 0) for the
  // window's place, and then saves it and starts system moves from there.
  void SetPositionSource(std::function<std::optional<QPoint>()> source);
  // Where the window's frame is: as the windowing system has it while the
  // window shows (a stray event may have left Qt's pos() elsewhere), else
  // pos().
  QPoint Place() const;

  // Keeps the window above others or not, where it is, shown as it was.
  void SetStaysOnTop(bool value);

  // A fixed window shows the arrow, a movable one the move cursor.
  void ShowFixed(bool fixed);
  // A left press starts a move (the system's where it has one), unless fixed.
  void MousePress(const QMouseEvent& event, bool fixed);
  void MouseMove(const QMouseEvent& event);
  void MouseRelease(const QMouseEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSize ZoomedSize() const;
  // The frame's corner for the inside's corner the position source told.
  QPoint FrameAt(QPoint inside) const;

  QWidget* FWindow;
  QSize FClientSize;
  int FZoom;
  // Before the window has its place, a size change must not move a saved
  // position.
  bool FPlaced = false;
  std::function<std::optional<QPoint>()> FPositionSource;
  QPoint FDragOffset;
  bool FManualDrag = false;
};
