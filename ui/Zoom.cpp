// SPDX-License-Identifier: MIT
#include "ui/Zoom.h"

#include <QPainter>
#include <algorithm>

int ClampZoomSetting(int zoom) {
  return zoom <= 0 ? 0 : std::min(zoom, kMaxZoom);
}

QRect ZoomRect(const QRect& skinRect, int zoom) {
  if (skinRect.isEmpty()) return {};
  return {skinRect.x() * zoom, skinRect.y() * zoom, skinRect.width() * zoom,
          skinRect.height() * zoom};
}

QRect UnzoomRect(const QRect& windowRect, int zoom) {
  if (windowRect.isEmpty()) return {};
  const auto down = [zoom](int v) { return v >= 0 ? v / zoom : -((-v + zoom - 1) / zoom); };
  const int left = down(windowRect.left());
  const int top = down(windowRect.top());
  const int right = down(windowRect.right());
  const int bottom = down(windowRect.bottom());
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

void DrawZoomed(QPainter& painter, const QImage& frame, const QRect& area, int zoom) {
  const QRect source = UnzoomRect(area, zoom) & frame.rect();
  if (source.isEmpty()) return;
  // Whole skin pixels: the painter clips to the area being painted.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(ZoomRect(source, zoom), frame, source);
}

void DrawBeyondFrame(QPainter& painter, const QImage& frame, const QRect& area, int zoom) {
  if (frame.isNull()) return;
  const QRect shown = ZoomRect(frame.rect(), zoom);
  if (shown.contains(area)) return;
  const int w = frame.width();
  const int h = frame.height();
  const int right = shown.right() + 1;
  const int bottom = shown.bottom() + 1;
  const int farRight = std::max(area.right() + 1, right);
  const int farBottom = std::max(area.bottom() + 1, bottom);
  painter.save();
  painter.setClipRect(area, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (farBottom > bottom)
    painter.drawImage(QRect(0, bottom, right, farBottom - bottom), frame, QRect(0, h - 1, w, 1));
  if (farRight > right)
    painter.drawImage(QRect(right, 0, farRight - right, bottom), frame, QRect(w - 1, 0, 1, h));
  if (farBottom > bottom && farRight > right)
    painter.fillRect(QRect(right, bottom, farRight - right, farBottom - bottom),
                     QColor::fromRgb(frame.pixel(w - 1, h - 1)));
  painter.restore();
}
