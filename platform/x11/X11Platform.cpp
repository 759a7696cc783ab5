// SPDX-License-Identifier: MIT
#include <QWidget>
#include <QWindow>

#include "platform/Platform.h"
#include "platform/x11/X11Frame.h"
#include "platform/x11/X11FramePort.h"
#include "platform/x11/X11Hints.h"

namespace {

// Puts the X11 functions behind the TPlatform interface, mostly by passing a widget's window on.
// The one TX11Frame keeps its graphics context between puts and remembers a single window, so a
// put to another window sets it up anew.
class TX11Platform final : public TPlatform {
 public:
  bool PutFrame(QWidget* widget, const std::uint32_t* frame, int stride, int rows, int left,
                int top, int width, int height) override {
    return FFrame.Put(widget, frame, stride, rows, left, top, width, height);
  }
  void WindowShown(QWidget* widget) override {
    if (widget->windowHandle() != nullptr) SetSkipTaskbarAndPager(widget->windowHandle());
    RepaintOnExpose(widget);
  }
  std::optional<QPoint> WindowPosition(QWidget* widget) override {
    return RootPosition(widget->windowHandle());
  }
  std::unique_ptr<IFramePort> MakeFramePort() override { return std::make_unique<TX11FramePort>(); }
  std::uint32_t DirectWindow(QWidget* widget) override {
    QWindow* window = widget->windowHandle();
    // The same conditions as TX11Frame::Usable, so both roads open and close together; 0 is the id
    // that TX11FramePort::Aim refuses.
    if (window == nullptr || !window->isExposed() || widget->devicePixelRatioF() != 1.0) return 0;
    return static_cast<std::uint32_t>(window->winId());
  }

 private:
  TX11Frame FFrame;
};

}  // namespace

std::unique_ptr<TPlatform> MakeX11Platform() {
  return std::make_unique<TX11Platform>();
}
