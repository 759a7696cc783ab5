#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Bitmap.h"

// One skin element's rectangle in window pixels.
struct TSkinRect {
  std::int32_t Left, Top, Width, Height;
};

// The layout of one direction (Total, Incoming or Outgoing).
struct TSkinSection {
  TSkinRect Usage, Value, Graph, UnitBadge;
};

// The largest window or graph side a skin may ask for; beyond it the load
// fails instead of allocating an absurd buffer.
inline constexpr std::int32_t kMaxSkinSide = 4096;
// The pixels one skin's nine pictures and three graph canvases may hold
// together: twice the largest window (128 MiB). A skin that asks for more
// fails at the picture or graph that goes beyond it, naming it and its size,
// however small its files are (RLE, or one file named nine times).
inline constexpr std::int64_t kMaxSkinPixels = std::int64_t{2} * kMaxSkinSide * kMaxSkinSide;

// Everything the meter draws with: the skin's images and layout, the frame
// buffer, the graph history and the two display settings that shape a frame.
// The window owns one for its whole life; LoadSkin fills it in place and the
// renderers (render/) compose each frame into FBuffer.
//
// FBuffer's pixel storage only moves when a load changes its size, so the
// window may wrap FBuffer.Pixels() for painting and re-wrap after a load.
struct TMeterSkin {
  // Reads the skin folder (its path without a trailing separator) into this
  // object step by step. Throws EZDError at the first picture that cannot be
  // loaded (a size beyond kMaxSkinSide, a picture beyond kMaxBmpPixels, or
  // beyond kMaxSkinPixels all told, fails the same way, naming the file or
  // section; skin.ini larger than kMaxIniFileBytes fails before
  // anything is done); what was done before stays done,
  // the rest keeps the previous skin. Every load empties the three graphs.
  void LoadSkin(const std::string& folder);

  // Called by LoadSkin with the skin's size for the window's client area, at
  // the point where the window takes it; may be empty.
  std::function<void(std::int32_t width, std::int32_t height)> OnSetClientSize;

  std::int32_t FSkinWidth = 0;
  std::int32_t FSkinHeight = 0;
  TSkinRect FCharRect{};
  TSkinRect FUnitKBRect{};
  TSkinSection FSectionTotal{};
  TSkinSection FSectionIn{};
  TSkinSection FSectionOut{};

  TBitmap FBuffer;
  TBitmap FBackground;
  TBitmap FCharBitmap;
  TBitmap FUnitKB;
  TBitmap FUnitMB;
  TBitmap FUnitKbps;
  TBitmap FUnitMbps;
  TBitmap FGraphTotal;
  TBitmap FGraphBarTotal;
  TBitmap FGraphIn;
  TBitmap FGraphBarIn;
  TBitmap FGraphOut;
  TBitmap FGraphBarOut;

  // Display settings the window copies in from its settings: bits per second
  // (Kbps, Mbps) when true, else bytes per second (KB, MB); graph style 0
  // normal, 1 flame, anything else no bars.
  bool FUnitBps = true;
  std::uint8_t FGraphType = 0;
};
