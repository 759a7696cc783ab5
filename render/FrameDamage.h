// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "core/Bitmap.h"

// The part of a window a new frame changes: the smallest box that holds
// every pixel differing from the frame last shown. Inclusive edges; empty
// when nothing changed.
struct TDamageBox {
  int Left = 0;
  int Top = 0;
  int Right = -1;
  int Bottom = -1;

  bool Empty() const { return Bottom < Top || Right < Left; }
  int Width() const { return Empty() ? 0 : Right - Left + 1; }
  int Height() const { return Empty() ? 0 : Bottom - Top + 1; }
  bool operator==(const TDamageBox&) const = default;
};

// Compares frame with shown (the pixels last handed to the window, rows end
// to end at frame's width) and brings shown up to date inside the box it
// returns. shown must hold frame's width times height pixels.
TDamageBox TakeDamage(const TBitmap& frame, std::vector<TPixel>& shown);
