// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

#include "history/HistoryTypes.h"

// A bar chart of received and sent bytes: one pair of bars per entry, a
// value axis in decimal units, and every few entries a label below.
class TTrafficBars : public QWidget {
  Q_OBJECT

 public:
  struct TBar {
    QString Label;  // shown below the bar when not empty
    TTrafficTotals Bytes;
  };

  explicit TTrafficBars(QWidget* parent = nullptr);

  void SetBars(std::vector<TBar> bars);
  const std::vector<TBar>& Bars() const { return FBars; }
  // The top of the value axis: the largest bar rounded up to 1, 2 or 5
  // times a power of ten.
  std::int64_t Scale() const { return FScale; }
  // The width of the value axis' labels, their margin included.
  int AxisWidth() const;

  static QColor ReceivedColor() { return QColor(0x1f, 0x77, 0xd0); }
  static QColor SentColor() { return QColor(0xf0, 0x8c, 0x1c); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<TBar> FBars;
  std::int64_t FScale = 1000;
};

// The smallest of 1, 2, 5 x 10^k bytes (at least 1000) not below value.
std::int64_t NiceScale(std::int64_t value);
