// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "tick/FramePort.h"

struct xcb_connection_t;

// The tick thread's road to the meter's X11 window: an xcb connection of its
// own (to the display DISPLAY names), so that a put never waits on Qt's
// connection nor wakes Qt's event loop. The window's pixels must be the
// frame's own (see TakesFramePixels).
class TX11FramePort final : public IFramePort {
 public:
  TX11FramePort() = default;
  ~TX11FramePort() override;
  TX11FramePort(const TX11FramePort&) = delete;
  TX11FramePort& operator=(const TX11FramePort&) = delete;

  bool Aim(std::uint32_t window) override;
  bool Put(const std::uint32_t* frame, int stride, int rows, int left, int top, int width,
           int height) override;

 private:
  void Forget();

  xcb_connection_t* FConnection = nullptr;
  std::uint32_t FWindow = 0;
  std::uint32_t FGc = 0;
  std::uint64_t FMaxBytes = 0;
  std::vector<std::uint32_t> FBox;
};
