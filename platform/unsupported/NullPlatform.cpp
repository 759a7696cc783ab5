// SPDX-License-Identifier: MIT
#include "platform/Platform.h"

namespace {

// Wayland and the offscreen platform: the frame is painted through Qt, and
// the window manager is left to itself.
class TNullPlatform final : public TPlatform {
 public:
  bool PutFrame(QWidget*, const std::uint32_t*, int, int, int, int, int, int) override {
    return false;
  }
  void WindowShown(QWidget*) override {}
  std::optional<QPoint> WindowPosition(QWidget*) override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<TPlatform> MakeNullPlatform() {
  return std::make_unique<TNullPlatform>();
}
