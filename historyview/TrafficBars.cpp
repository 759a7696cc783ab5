// SPDX-License-Identifier: MIT
#include "historyview/TrafficBars.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "history/ByteUnits.h"

// Turns entries into a chart in two stages: SetBars stores them and derives the axis top from the
// largest value through NiceScale, then the repaint it requests draws the grid and the bars
// against that top. AxisWidth measures the same labels that the painting writes, so the plot
// starts to the right of them. NiceScale tries 1000, 2000, 5000, 10000 and so on, so 2300 gives
// 5000.
std::int64_t NiceScale(std::int64_t value) {
  std::int64_t power = 1000;
  while (true) {
    for (std::int64_t step : {1, 2, 5}) {
      // Dividing before multiplying keeps the product from overflowing; beyond the last step that
      // fits, the scale is INT64_MAX.
      if (power > INT64_MAX / step) return INT64_MAX;
      if (step * power >= value) return step * power;
    }
    if (power > INT64_MAX / 10) return INT64_MAX;
    power *= 10;
  }
}

TTrafficBars::TTrafficBars(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background, so paintEvent has to fill the whole widget before any
  // early return.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTrafficBars::SetBars(std::vector<TBar> bars) {
  FBars = std::move(bars);
  // Starting from 0 gives an empty chart the scale 1000, so the division by FScale when painting
  // is never by zero.
  std::int64_t top = 0;
  for (const TBar& b : FBars) top = std::max({top, b.Bytes.Received, b.Bytes.Sent});
  FScale = NiceScale(top);
  update();
}

QSize TTrafficBars::sizeHint() const {
  return {640, 200};
}

// As wide as the widest of its labels in the font in use (a Japanese font's
// digits are wider), and no narrower than the usual one, so that it moves
// little from one scale to the next.
int TTrafficBars::AxisWidth() const {
  const QFontMetrics fm(font());
  int widest = fm.horizontalAdvance(QStringLiteral("888 MB"));
  for (int i = 0; i <= 2; ++i)
    widest =
        std::max(widest, fm.horizontalAdvance(QString::fromStdString(FormatBytes(FScale / 2 * i))));
  return widest + 8;
}

QSize TTrafficBars::minimumSizeHint() const {
  return {320, 120};
}

void TTrafficBars::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  const QFontMetrics fm(font());
  const int axisWidth = AxisWidth();
  const int labelHeight = fm.height() + 4;
  // Half a text line stays free at the top because the highest axis label is centred on its grid
  // line.
  const QRect plot(axisWidth, fm.height() / 2 + 2, width() - axisWidth - 6,
                   height() - labelHeight - fm.height() / 2 - 4);
  if (plot.width() <= 0 || plot.height() <= 0) return;

  // Grid and axis: 0, half and the whole scale.
  p.setPen(palette().color(QPalette::Mid));
  for (int i = 0; i <= 2; ++i) {
    const int y = plot.bottom() - plot.height() * i / 2;
    p.drawLine(plot.left(), y, plot.right(), y);
    const QString text = QString::fromStdString(FormatBytes(FScale / 2 * i));
    p.setPen(palette().color(QPalette::Text));
    p.drawText(QRect(0, y - fm.height() / 2, axisWidth - 4, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, text);
    p.setPen(palette().color(QPalette::Mid));
  }
  if (FBars.empty()) return;

  const int n = static_cast<int>(FBars.size());
  const auto height = [&](std::int64_t bytes) {
    if (bytes <= 0) return 0;
    const long double share = static_cast<long double>(bytes) / static_cast<long double>(FScale);
    // Any traffic gets at least one pixel: 1 byte still shows, while 2300 of 5000 on a 150 pixel
    // plot gives 69.
    return std::max(1, static_cast<int>(share * plot.height() + 0.5L));
  };
  for (int i = 0; i < n; ++i) {
    // Whole pixels, so the bars' edges stay crisp.
    const int left = plot.left() + plot.width() * i / n;
    // Computed like the next entry's left edge, so rounding leaves no holes: 100 pixels for three
    // entries split at 33 and 66.
    const int right = plot.left() + plot.width() * (i + 1) / n;
    const int gap = std::max(1, (right - left) / 6);
    // A 24 pixel slot gives gaps of 4 and two bars of 8.
    const int barWidth = std::max(1, (right - left - 2 * gap) / 2);
    const TBar& bar = FBars[static_cast<std::size_t>(i)];
    const int hIn = height(bar.Bytes.Received);
    const int hOut = height(bar.Bytes.Sent);
    p.fillRect(QRect(left + gap, plot.bottom() - hIn + 1, barWidth, hIn), ReceivedColor());
    p.fillRect(QRect(left + gap + barWidth, plot.bottom() - hOut + 1, barWidth, hOut), SentColor());
    if (!bar.Label.isEmpty()) {
      p.setPen(palette().color(QPalette::Text));
      p.drawText(QRect(left - 20, plot.bottom() + 3, right - left + 40, fm.height()),
                 Qt::AlignHCenter | Qt::AlignTop, bar.Label);
    }
  }
}
