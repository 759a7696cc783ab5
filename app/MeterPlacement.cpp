// SPDX-License-Identifier: MIT
#include "app/MeterPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QMouseEvent>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

#include "ui/WindowPlacement.h"
#include "ui/Zoom.h"

TMeterPlacement::TMeterPlacement(QWidget* window, QSize clientSize)
    : QObject(window), FWindow(window), FClientSize(clientSize), FZoom(kDefaultZoom) {
  FWindow->setFixedSize(ZoomedSize());
}

// At a fractional device pixel ratio the skin is drawn at a whole number of
// device pixels per skin pixel, and the window sized for that.
QSize TMeterPlacement::ZoomedSize() const {
  return ZoomedWindowSize(FClientSize, FZoom, FWindow->devicePixelRatioF());
}

bool TMeterPlacement::SetZoom(int zoom) {
  if (zoom == FZoom && FWindow->size() == ZoomedSize()) return false;
  FZoom = zoom;
  FWindow->setFixedSize(ZoomedSize());
  if (FPlaced) KeepOnScreen();
  return true;
}

void TMeterPlacement::SetClientSize(std::int32_t width, std::int32_t height) {
  FClientSize = QSize(std::max(width, 0), std::max(height, 0));
  FWindow->setFixedSize(ZoomedSize());
  if (FPlaced) KeepOnScreen();
}

// Far beyond any desktop, yet with room for the window's size in an int: a
// stored place is clamped to it before Qt adds a size to it.
constexpr int kFarthest = 1 << 24;

void TMeterPlacement::MoveTo(std::int32_t left, std::int32_t top) {
  FWindow->move(std::clamp(left, -kFarthest, kFarthest), std::clamp(top, -kFarthest, kFarthest));
  if (FPlaced) KeepOnScreen();
}

void TMeterPlacement::StartKeepingOnScreen() {
  FPlaced = true;
  KeepOnScreen();
  const auto watch = [this](QScreen* screen) {
    for (auto changed : {&QScreen::geometryChanged, &QScreen::availableGeometryChanged})
      connect(screen, changed, this, &TMeterPlacement::KeepOnScreen, Qt::QueuedConnection);
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, watch);
  // Queued: the screen leaves the list after the signal.
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, &TMeterPlacement::KeepOnScreen,
          Qt::QueuedConnection);
}

void TMeterPlacement::KeepOnScreen() {
  std::vector<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens())
    areas.push_back(screen->availableGeometry());
  const QPoint at = ::KeepOnScreen(QRect(FWindow->pos(), FWindow->size()), areas);
  if (at != FWindow->pos()) FWindow->move(at);
}

void TMeterPlacement::SetPositionSource(std::function<std::optional<QPoint>()> source) {
  FPositionSource = std::move(source);
  FWindow->installEventFilter(this);
}

// Only what the window system reported: a move of our own may not have
// reached the screen yet when asked.
bool TMeterPlacement::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FWindow && event->type() == QEvent::Move && event->spontaneous() &&
      FWindow->isVisible() && FPositionSource) {
    if (const std::optional<QPoint> inside = FPositionSource()) {
      const QPoint at = FrameAt(*inside);
      if (at != FWindow->pos()) FWindow->move(at);
    }
  }
  return QObject::eventFilter(watched, event);
}

// pos() is the frame's corner, the source tells the inside's. The frame's
// margins, not pos() less geometry(): after a stray event the two disagree,
// and their difference would send the window off by its old place.
QPoint TMeterPlacement::FrameAt(QPoint inside) const {
  const QWindow* handle = FWindow->windowHandle();
  const QMargins margins = handle != nullptr ? handle->frameMargins() : QMargins();
  return inside - QPoint(margins.left(), margins.top());
}

QPoint TMeterPlacement::Place() const {
  if (FPositionSource && FWindow->isVisible())
    if (const std::optional<QPoint> inside = FPositionSource()) return FrameAt(*inside);
  return FWindow->pos();
}

void TMeterPlacement::SetStaysOnTop(bool value) {
  if (FWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == value) return;
  // Changing the flag re-creates the native window, hidden: put it back.
  const bool shown = FWindow->isVisible();
  const QPoint at = FWindow->pos();
  FWindow->setWindowFlag(Qt::WindowStaysOnTopHint, value);
  FWindow->move(at);
  if (shown) FWindow->show();
}

void TMeterPlacement::ShowFixed(bool fixed) {
  FWindow->setCursor(fixed ? Qt::ArrowCursor : Qt::SizeAllCursor);
}

void TMeterPlacement::MousePress(const QMouseEvent& event, bool fixed) {
  if (event.button() != Qt::LeftButton || fixed) return;
  QWindow* window = FWindow->windowHandle();
  if (window != nullptr && window->startSystemMove()) return;
  // No system move here: follow the mouse ourselves.
  FManualDrag = true;
  FDragOffset = event.globalPosition().toPoint() - FWindow->pos();
}

void TMeterPlacement::MouseMove(const QMouseEvent& event) {
  if (FManualDrag) FWindow->move(event.globalPosition().toPoint() - FDragOffset);
}

void TMeterPlacement::MouseRelease(const QMouseEvent& event) {
  if (event.button() == Qt::LeftButton) FManualDrag = false;
}
