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
