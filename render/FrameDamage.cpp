// SPDX-License-Identifier: MIT
#include "render/FrameDamage.h"

#include <cstddef>
#include <cstring>

// Finds the box of changed pixels by comparing whole rows first, then searching inward from the
// edges only where a row widens the box. Afterwards it copies just that box into shown, the
// baseline for the next call. A size mismatch returns an empty box and leaves shown alone.
TDamageBox TakeDamage(const TBitmap& frame, std::vector<TPixel>& shown) {
  const int w = frame.Width();
  const int h = frame.Height();
  if (w <= 0 || h <= 0 || shown.size() != static_cast<std::size_t>(w) * h) return {};
  const std::size_t rowBytes = static_cast<std::size_t>(w) * sizeof(TPixel);
  // Rows that differ widen the box; a row is only searched pixel by pixel
  // where a compare shows it widens the box.
  int top = h, bottom = -1, left = w, right = -1;
  for (int y = 0; y < h; ++y) {
    const TPixel* now = frame.ScanLine(y);
    const TPixel* was = shown.data() + static_cast<std::size_t>(y) * w;
    if (std::memcmp(now, was, rowBytes) == 0) continue;
    if (bottom < 0) top = y;
    bottom = y;
    // With left at 3, only columns 0 to 2 are compared. A difference there also guarantees that
    // the scan below stops before left.
    if (std::memcmp(now, was, static_cast<std::size_t>(left) * sizeof(TPixel)) != 0) {
      int l = 0;
      while (now[l] == was[l]) ++l;
      left = l;
    }
    const int after = right + 1;
    // While right is -1 this covers the whole row; once right is w - 1 it compares zero bytes.
    if (std::memcmp(now + after, was + after,
                    static_cast<std::size_t>(w - after) * sizeof(TPixel)) != 0) {
      int r = w - 1;
      while (now[r] == was[r]) --r;
      right = r;
    }
  }
  if (bottom < 0) return {};
  const std::size_t boxBytes = static_cast<std::size_t>(right - left + 1) * sizeof(TPixel);
  for (int y = top; y <= bottom; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * w + left;
    std::memcpy(shown.data() + at, frame.ScanLine(y) + left, boxBytes);
  }
  return {left, top, right, bottom};
}
