// SPDX-License-Identifier: MIT
#include "ui/Zoom.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <set>

namespace {

TEST(Zoom, SettingAboveFourIsFourAndZeroOrBelowIsTheDefault) {
  EXPECT_EQ(ClampZoomSetting(0), 0);
  EXPECT_EQ(ClampZoomSetting(-3), 0);
  EXPECT_EQ(ClampZoomSetting(1), 1);
  EXPECT_EQ(ClampZoomSetting(4), 4);
  EXPECT_EQ(ClampZoomSetting(5), 4);
}

TEST(Zoom, RectanglesScaleAndWindowRectanglesCoverWholeSkinPixels) {
  EXPECT_EQ(ZoomRect(QRect(3, 5, 2, 1), 3), QRect(9, 15, 6, 3));
  EXPECT_EQ(ZoomRect(QRect(3, 5, 2, 1), 1), QRect(3, 5, 2, 1));
  EXPECT_TRUE(ZoomRect(QRect(), 2).isEmpty());
  // A window rectangle that cuts skin pixels takes them whole.
  EXPECT_EQ(UnzoomRect(QRect(10, 4, 3, 1), 3), QRect(3, 1, 2, 1));
  EXPECT_EQ(UnzoomRect(QRect(9, 15, 6, 3), 3), QRect(3, 5, 2, 1));
  for (int zoom = 1; zoom <= 4; ++zoom) {
    const QRect skin(7, 2, 5, 9);
    EXPECT_EQ(UnzoomRect(ZoomRect(skin, zoom), zoom), skin) << zoom;
  }
}

// A frame whose every pixel has a colour of its own.
QImage TestFrame() {
  QImage frame(7, 5, QImage::Format_RGB32);
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) frame.setPixel(x, y, qRgb(x * 30, y * 50, 200));
  return frame;
}

// What the frame scaled by whole device pixels must look like.
QImage NearestNeighbour(const QImage& frame, int factor) {
  QImage out(frame.width() * factor, frame.height() * factor, QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.setPixel(x, y, frame.pixel(x / factor, y / factor));
  return out;
}

QImage Paint(const QImage& frame, int zoom, qreal devicePixelRatio, const QRect& area) {
  const QSize logical = frame.size() * zoom;
  QImage target(QSize(std::lround(logical.width() * devicePixelRatio),
                      std::lround(logical.height() * devicePixelRatio)),
                QImage::Format_RGB32);
  target.setDevicePixelRatio(devicePixelRatio);
  target.fill(Qt::black);
  QPainter painter(&target);
  painter.setClipRect(area);
  DrawZoomed(painter, frame, area, zoom);
  painter.end();
  target.setDevicePixelRatio(1);
  return target;
}

TEST(Zoom, PaintsWholeDevicePixelsPerSkinPixel) {
  const QImage frame = TestFrame();
  struct TCase {
    int Zoom;
    qreal Ratio;  // the painter's device pixel ratio (QT_SCALE_FACTOR, a 2x screen)
  };
  for (const TCase c : {TCase{1, 1}, TCase{2, 1}, TCase{3, 1}, TCase{4, 1}, TCase{1, 2},
                        TCase{2, 2}, TCase{3, 2}}) {
    const int factor = c.Zoom * static_cast<int>(c.Ratio);
    const QImage painted = Paint(frame, c.Zoom, c.Ratio, QRect(QPoint(), frame.size() * c.Zoom));
    EXPECT_EQ(painted, NearestNeighbour(frame, factor))
        << "zoom " << c.Zoom << " ratio " << c.Ratio;
  }
}

TEST(Zoom, AFractionalRatioStillNeverBlendsPixels) {
  const QImage frame = TestFrame();
  std::set<QRgb> colours;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) colours.insert(frame.pixel(x, y));
  const QImage painted = Paint(frame, 1, 1.5, frame.rect());
  for (int y = 0; y < painted.height(); ++y)
    for (int x = 0; x < painted.width(); ++x)
      ASSERT_TRUE(colours.count(painted.pixel(x, y))) << x << "," << y;
}

TEST(Zoom, APartialAreaPaintsOnlyItsOwnPixelsAndThemExactly) {
  const QImage frame = TestFrame();
  const int zoom = 3;
  const QRect area(4, 7, 8, 5);  // cuts skin pixels at every edge
  const QImage painted = Paint(frame, zoom, 1, area);
  const QImage whole = NearestNeighbour(frame, zoom);
  for (int y = 0; y < painted.height(); ++y)
    for (int x = 0; x < painted.width(); ++x) {
      const QRgb expected = area.contains(x, y) ? whole.pixel(x, y) : qRgb(0, 0, 0);
      ASSERT_EQ(painted.pixel(x, y), expected) << x << "," << y;
    }
}

}  // namespace
