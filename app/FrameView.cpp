// SPDX-License-Identifier: MIT
#include "app/FrameView.h"

#include <QPainter>
#include <QWidget>

#include "platform/Platform.h"
#include "ui/Zoom.h"

TFrameView::TFrameView(QWidget* window, TPlatform& platform)
    : FWindow(window), FPlatform(platform) {}

void TFrameView::Wrap(const TBitmap& buffer) {
  const TPixel* pixels = buffer.Empty() ? nullptr : buffer.Pixels();
  if (pixels == FWrappedPixels && FImage.width() == buffer.Width() &&
      FImage.height() == buffer.Height())
    return;
  FWrappedPixels = pixels;
  FImage =
      pixels == nullptr
          ? QImage()
          : QImage(reinterpret_cast<const uchar*>(pixels), buffer.Width(), buffer.Height(),
                   static_cast<qsizetype>(buffer.Width()) * sizeof(TPixel), QImage::Format_RGB32);
}

void TFrameView::Show(const TFrameUpdate& update, const TBitmap& buffer, int zoom) {
  if (!update.Any) {
    FLastDirty = QRect();
    return;
  }
  Wrap(buffer);
  FHaveFrame = true;
  if (update.Whole) {
    FLastDirty = FWindow->rect();
    FWindow->update();
    return;
  }
  const TDamageBox& box = update.Box;
  if (box.Empty()) {
    FLastDirty = QRect();
    return;
  }
  FLastDirty = ZoomRect(QRect(box.Left, box.Top, box.Width(), box.Height()), zoom,
                        FWindow->devicePixelRatioF());
  // Unzoomed, the changed box goes straight to the X server where it takes
  // the frame's pixels; else it is painted at once through Qt rather than on
  // a posted update, which would cost another wake-up of the event loop.
  if (zoom != 1 || !FPlatform.PutFrame(FWindow, buffer.Pixels(), buffer.Width(), buffer.Height(),
                                       box.Left, box.Top, box.Width(), box.Height()))
    FWindow->repaint(FLastDirty);
}

void TFrameView::Paint(QPainter& painter, const QRect& area, int zoom) const {
  if (FImage.isNull()) {
    painter.fillRect(area, FWindow->palette().button());
    return;
  }
  DrawZoomed(painter, FImage, area, zoom);
  // A window larger than the frame (a compositor's choice, or a failed skin
  // that left sizes apart) shows the frame's edge drawn out.
  DrawBeyondFrame(painter, FImage, area, zoom);
}
