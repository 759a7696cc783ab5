// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Where a tick thread puts the frame's changed box: a window of the
// windowing system, reached on a connection of the port's own, past the
// toolkit's backing store. Called under the tick's lock, from either thread.
class IFramePort {
 public:
  virtual ~IFramePort() = default;
  // The native window the frame goes to (0: none). False where that window
  // cannot take the frame's pixels as they are (its visual, its depth, a
  // window the port's connection does not see).
  virtual bool Aim(std::uint32_t window) = 0;
  // The box left, top, width x height of a frame of 0x00RRGGBB pixels,
  // stride wide and rows high, to the same place in the window aimed at.
  // False: nothing was sent; the caller shows it another way.
  virtual bool Put(const std::uint32_t* frame, int stride, int rows, int left, int top, int width,
                   int height) = 0;
};
