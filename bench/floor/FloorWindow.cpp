// SPDX-License-Identifier: MIT
// The floor of the process benchmark: the least any Qt meter of this size
// pays. A frameless tool window repaints a 126 x 29 image every 100 ms and
// does nothing else: no sampling, no composing, no tray icon.
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class TFloorWindow : public QWidget {
 public:
  TFloorWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setWindowTitle(QStringLiteral("Zindrel floor"));
    FImage.fill(QColor(0x20, 0x30, 0x40));
    setFixedSize(FImage.size());
    move(192, 109);
    FTimer.setInterval(100);
    connect(&FTimer, &QTimer::timeout, this, [this] { update(); });
    FTimer.start();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.drawImage(event->rect().topLeft(), FImage, event->rect());
  }

 private:
  QImage FImage{126, 29, QImage::Format_RGB32};
  QTimer FTimer;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TFloorWindow window;
  window.show();
  return QApplication::exec();
}
