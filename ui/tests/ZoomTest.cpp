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
  // A rectangle already on skin pixel edges must not grow: at zoom 3, columns 9 to 14 are skin
  // columns 3 and 4, and rows 15 to 17 are row 5.
  EXPECT_EQ(UnzoomRect(QRect(9, 15, 6, 3), 3), QRect(3, 5, 2, 1));
  for (int zoom = 1; zoom <= 4; ++zoom) {
    const QRect skin(7, 2, 5, 9);
    EXPECT_EQ(UnzoomRect(ZoomRect(skin, zoom), zoom), skin) << zoom;
  }
}

// A frame whose every pixel has a colour of its own.
QImage TestFrame() {
  // At this size red reaches 180 and green 200, so no channel overflows. Blue is 200 throughout,
  // so no frame pixel can be mistaken for the black that Paint fills with.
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
  // Halves round up here: a 7 by 5 frame at zoom 1 and ratio 1.5 is 10.5 by 7.5, which gives an 11
  // by 8 image.
  QImage target(QSize(std::lround(logical.width() * devicePixelRatio),
                      std::lround(logical.height() * devicePixelRatio)),
                QImage::Format_RGB32);
  // Set before the painter starts, so that the clip and the area are in logical units while the
  // image is measured in device pixels.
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
    // The ratios in this table are whole, so the cast loses nothing: zoom 3 at ratio 2 makes each
    // skin pixel 6 device pixels wide.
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
  // A pixel left unpainted at the rounded-up edge fails too, since black is not among the colours.
  const QImage painted = Paint(frame, 1, 1.5, frame.rect());
  for (int y = 0; y < painted.height(); ++y)
    for (int x = 0; x < painted.width(); ++x)
      ASSERT_TRUE(colours.count(painted.pixel(x, y))) << x << "," << y;
}

// A fractional ratio: the skin at the nearest whole number of device pixels
// per skin pixel, the window sized for it (rounded up).
TEST(Zoom, AFractionalRatioTakesTheNearestWholeDeviceZoom) {
  struct TCase {
    int Zoom;
    qreal Ratio;
    int Device;    // device pixels per skin pixel
    QSize Window;  // of a 160 x 39 skin, in the window's own pixels
  };
  for (const TCase c :
       {TCase{1, 1, 1, {160, 39}}, TCase{2, 1, 2, {320, 78}}, TCase{1, 2, 2, {160, 39}},
        TCase{1, 1.5, 2, {214, 52}}, TCase{2, 1.5, 3, {320, 78}}, TCase{1, 1.25, 1, {128, 32}},
        TCase{2, 1.25, 3, {384, 94}}, TCase{1, 0.5, 1, {320, 78}}}) {
    EXPECT_EQ(DeviceZoom(c.Zoom, c.Ratio), c.Device) << c.Zoom << " at " << c.Ratio;
    EXPECT_EQ(ZoomedWindowSize(QSize(160, 39), c.Zoom, c.Ratio), c.Window)
        << c.Zoom << " at " << c.Ratio;
  }
}

// At 1.5 every skin pixel is 2 x 2 device pixels: strokes of one width; the
// part of the window past the frame shows its edge.
TEST(Zoom, AtOneAndAHalfEachSkinPixelIsTwoByTwoDevicePixels) {
  const QImage frame = TestFrame();                             // 7 x 5
  const QSize window = ZoomedWindowSize(frame.size(), 1, 1.5);  // 10 x 7
  QImage target(QSize(16, 11), QImage::Format_RGB32);
  target.setDevicePixelRatio(1.5);
  target.fill(Qt::black);
  QPainter painter(&target);
  const QRect area(QPoint(), window);
  painter.setClipRect(area);
  DrawZoomed(painter, frame, area, 1);
  DrawBeyondFrame(painter, frame, area, 1);
  painter.end();
  target.setDevicePixelRatio(1);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 14; ++x)
      ASSERT_EQ(target.pixel(x, y), frame.pixel(x / 2, y / 2)) << x << "," << y;
  // Past the frame's 14 x 10 device pixels, inside the window's 15 x 10.5.
  for (int y = 0; y < 10; ++y) ASSERT_EQ(target.pixel(14, y), frame.pixel(6, y / 2)) << y;
  EXPECT_EQ(ZoomRect(QRect(1, 1, 2, 1), 1, 1.5), QRect(1, 1, 3, 2));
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
