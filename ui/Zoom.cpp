// SPDX-License-Identifier: MIT
#include "ui/Zoom.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

// Converts between skin pixels, window units and device pixels, and paints a frame enlarged
// without smoothing. Where zoom times the device's ratio is whole, the plain zoom serves
// throughout. Elsewhere sizes and rectangles follow from DeviceZoom, and InWholePixels scales the
// painter so that one unit is one device pixel. Both public drawing functions go through it, so
// their helpers work with an integer zoom either way.
int ClampZoomSetting(int zoom) {
  return zoom <= 0 ? 0 : std::min(zoom, kMaxZoom);
}

// Zoom 3 at ratio 1.25 is 3.75 and gives 4; the lower bound of 1 keeps a small ratio from giving
// 0.
int DeviceZoom(int zoom, qreal ratio) {
  return std::max(1, static_cast<int>(std::lround(zoom * ratio)));
}

bool WholeZoom(int zoom, qreal ratio) {
  return zoom * ratio == DeviceZoom(zoom, ratio);
}

QSize ZoomedWindowSize(const QSize& skin, int zoom, qreal ratio) {
  if (WholeZoom(zoom, ratio) || ratio <= 0) return skin * zoom;
  const int n = DeviceZoom(zoom, ratio);
  // Rounded up so that the last device pixels fit: a skin 101 wide at zoom 1 and ratio 1.5 takes
  // 202 device pixels, 134.67 units, so 135.
  return {static_cast<int>(std::ceil(skin.width() * n / ratio)),
          static_cast<int>(std::ceil(skin.height() * n / ratio))};
}

QRect ZoomRect(const QRect& skinRect, int zoom, qreal ratio) {
  if (WholeZoom(zoom, ratio) || ratio <= 0) return ZoomRect(skinRect, zoom);
  if (skinRect.isEmpty()) return {};
  const qreal step = DeviceZoom(zoom, ratio) / ratio;
  // Edges round outwards to cover the skin pixels whole. At a step of 4/3, x 1 and width 1 span
  // 1.33 to 2.67, which gives 1 to 3.
  const int left = static_cast<int>(std::floor(skinRect.x() * step));
  const int top = static_cast<int>(std::floor(skinRect.y() * step));
  const int right = static_cast<int>(std::ceil((skinRect.x() + skinRect.width()) * step));
  const int bottom = static_cast<int>(std::ceil((skinRect.y() + skinRect.height()) * step));
  return QRect(left, top, right - left, bottom - top);
}

QRect ZoomRect(const QRect& skinRect, int zoom) {
  if (skinRect.isEmpty()) return {};
  return {skinRect.x() * zoom, skinRect.y() * zoom, skinRect.width() * zoom,
          skinRect.height() * zoom};
}

QRect UnzoomRect(const QRect& windowRect, int zoom) {
  if (windowRect.isEmpty()) return {};
  // Integer division rounds towards zero, so negatives need their own way down: at zoom 2, -3
  // becomes -2, not -1.
  const auto down = [zoom](int v) { return v >= 0 ? v / zoom : -((-v + zoom - 1) / zoom); };
  const int left = down(windowRect.left());
  const int top = down(windowRect.top());
  // right() and bottom() are the last pixels inside, so partly covered skin pixels count: at zoom
  // 2, window pixels 1 to 4 give skin pixels 0 to 2.
  const int right = down(windowRect.right());
  const int bottom = down(windowRect.bottom());
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

namespace {

void DrawZoomedIn(QPainter& painter, const QImage& frame, const QRect& area, int zoom) {
  const QRect source = UnzoomRect(area, zoom) & frame.rect();
  if (source.isEmpty()) return;
  // Whole skin pixels: the painter clips to the area being painted.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(ZoomRect(source, zoom), frame, source);
}

void DrawBeyondFrameIn(QPainter& painter, const QImage& frame, const QRect& area, int zoom) {
  const QRect shown = ZoomRect(frame.rect(), zoom);
  if (shown.contains(area)) return;
  const int w = frame.width();
  const int h = frame.height();
  const int right = shown.right() + 1;
  const int bottom = shown.bottom() + 1;
  const int farRight = std::max(area.right() + 1, right);
  const int farBottom = std::max(area.bottom() + 1, bottom);
  painter.save();
  // The strips below start at 0 and may reach outside area; intersecting also keeps a clip the
  // caller has set.
  painter.setClipRect(area, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // The frame's last row is stretched downwards, its last column to the right, and its last pixel
  // fills the corner between them.
  if (farBottom > bottom)
    painter.drawImage(QRect(0, bottom, right, farBottom - bottom), frame, QRect(0, h - 1, w, 1));
  if (farRight > right)
    painter.drawImage(QRect(right, 0, farRight - right, bottom), frame, QRect(w - 1, 0, 1, h));
  if (farBottom > bottom && farRight > right)
    painter.fillRect(QRect(right, bottom, farRight - right, farBottom - bottom),
                     QColor::fromRgb(frame.pixel(w - 1, h - 1)));
  painter.restore();
}

// Runs draw with the painter in device pixels where zoom at the painter's
// ratio is not whole: the skin is drawn at DeviceZoom there.
template <typename TDraw>
void InWholePixels(QPainter& painter, const QRect& area, int zoom, TDraw draw) {
  const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  if (WholeZoom(zoom, ratio)) return draw(area, zoom);
  painter.save();
  // Combined with the painter's present transform, not put in its place.
  painter.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio), true);
  // The extra 1 makes up for the rounded-down start: x 1 and width 2 at ratio 1.5 end at 4.5, but
  // 1 + 3 reaches only 4.
  const QRect device(static_cast<int>(std::floor(area.x() * ratio)),
                     static_cast<int>(std::floor(area.y() * ratio)),
                     static_cast<int>(std::ceil(area.width() * ratio)) + 1,
                     static_cast<int>(std::ceil(area.height() * ratio)) + 1);
  draw(device, DeviceZoom(zoom, ratio));
  painter.restore();
}

}  // namespace

void DrawZoomed(QPainter& painter, const QImage& frame, const QRect& area, int zoom) {
  InWholePixels(painter, area, zoom,
                [&](const QRect& a, int z) { DrawZoomedIn(painter, frame, a, z); });
}

void DrawBeyondFrame(QPainter& painter, const QImage& frame, const QRect& area, int zoom) {
  // A null frame has no last row, column or pixel to extend.
  if (frame.isNull()) return;
  InWholePixels(painter, area, zoom,
                [&](const QRect& a, int z) { DrawBeyondFrameIn(painter, frame, a, z); });
}
