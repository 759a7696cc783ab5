// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRect>

#include "core/Bitmap.h"
#include "tick/MeterTick.h"

class QPainter;
class QWidget;
class TPlatform;

// The tick's frame as the meter's window shows it: a QImage over the frame
// buffer (no copy), repainted where the tick says it changed, zoomed.
class TFrameView {
 public:
  TFrameView(QWidget* window, TPlatform& platform);

  // Wraps the frame buffer for painting, again whenever a skin load moved or
  // resized its pixels (the tick then tells the next frame whole).
  void Wrap(const TBitmap& buffer);
  // Repaints only the box of the pixels that changed since the frame last
  // shown; an unchanged frame repaints nothing.
  void Show(const TFrameUpdate& update, const TBitmap& buffer, int zoom);
  // Paints area (window pixels) of the frame at zoom.
  void Paint(QPainter& painter, const QRect& area, int zoom) const;

  // Whether any frame was shown yet.
  bool HaveFrame() const { return FHaveFrame; }
  // The part of the window the last frame asked to repaint (empty: nothing),
  // in window pixels.
  QRect LastDirty() const { return FLastDirty; }

 private:
  QWidget* FWindow;
  TPlatform& FPlatform;
  QImage FImage;
  const TPixel* FWrappedPixels = nullptr;
  bool FHaveFrame = false;
  QRect FLastDirty;
};
