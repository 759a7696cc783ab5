// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <algorithm>

#include "app/ZDApplication.h"

namespace {

// The program's own icon holds every size the tray and the window show, each
// the same picture as the PNG of that size that goes to the icon theme, and
// nothing larger.
TEST(AppIcon, HoldsTheThemePicturesUpTo64Pixels) {
  const QIcon icon = ZindrelAppIcon();
  const QList<QSize> expected = {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
  QList<QSize> sizes = icon.availableSizes();
  std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
  EXPECT_EQ(sizes, expected);
  for (const QSize& size : expected) {
    const QString png =
        QStringLiteral(ZINDREL_SOURCE_DIR "/app/icons/zindrel-%1.png").arg(size.width());
    // Both through a pixmap, which keeps the colours premultiplied by alpha.
    const QImage theme = QPixmap(png).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(theme.size(), size) << png.toStdString();
    EXPECT_EQ(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32), theme)
        << size.width() << " px";
  }
}

}  // namespace
