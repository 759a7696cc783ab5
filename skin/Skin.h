// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Bitmap.h"
#include "skin/SkinSource.h"

// One skin element's rectangle in window pixels.
struct TSkinRect {
  std::int32_t Left, Top, Width, Height;
};

// The layout of one direction (Total, Incoming or Outgoing), and the colour
// its graph is cleared with.
struct TSkinSection {
  TSkinRect Usage, Value, Graph, UnitBadge;
  TColor GraphColor = 0;
};

// The largest window or graph side a skin may ask for; beyond it the load
// fails instead of allocating an absurd buffer.
inline constexpr std::int32_t kMaxSkinSide = 4096;
// The pixels one skin's nine pictures and three graph canvases may hold
// together: twice the largest window (128 MiB). A skin that asks for more
// fails at the picture or graph that goes beyond it, naming it and its size,
// however small its files are (RLE, or one file named nine times).
inline constexpr std::int64_t kMaxSkinPixels = std::int64_t{2} * kMaxSkinSide * kMaxSkinSide;

// A loaded skin: its pictures, its layout and its colours. Whoever loads it
// owns it, and only reads it between loads; what the meter draws from frame
// to frame (the frame buffer, the graphs' history) is render/'s TMeterFrame.
// Directions are numbered 0 Total, 1 Incoming, 2 Outgoing.
struct TMeterSkin {
  std::int32_t FSkinWidth = 0;
  std::int32_t FSkinHeight = 0;
  TSkinRect FCharRect{};
  TSkinRect FUnitKBRect{};
  TSkinSection FSectionTotal{};
  TSkinSection FSectionIn{};
  TSkinSection FSectionOut{};

  TBitmap FBackground;
  TBitmap FCharBitmap;
  TBitmap FUnitKB;
  TBitmap FUnitMB;
  TBitmap FUnitKbps;
  TBitmap FUnitMbps;
  TBitmap FGraphBarTotal;
  TBitmap FGraphBarIn;
  TBitmap FGraphBarOut;

  const TSkinSection& Section(int direction) const {
    return direction == 0 ? FSectionTotal : direction == 1 ? FSectionIn : FSectionOut;
  }
  const TBitmap& Bar(int direction) const {
    return direction == 0 ? FGraphBarTotal : direction == 1 ? FGraphBarIn : FGraphBarOut;
  }
};

// What a load decides beyond the skin itself, told at the step where it is
// read, so that whoever draws from the skin follows it step by step.
struct TSkinLoadSteps {
  // The window's size, before the glyph strip is read.
  std::function<void(std::int32_t width, std::int32_t height)> SizeRead;
  // A direction's graph rectangle and colour: its history starts again.
  std::function<void(int direction)> GraphRead;
};

// Reads the skin from source into skin, step by step. Throws EZDError at the
// first picture that cannot be loaded (a size beyond kMaxSkinSide, a picture
// beyond kMaxBmpPixels, or beyond kMaxSkinPixels all told, fails the same
// way, naming the file or section; skin.ini larger than kMaxIniFileBytes
// fails before anything is done); what was done before stays done, the rest
// keeps the previous skin.
void LoadSkin(TMeterSkin& skin, const TSkinSource& source, const TSkinLoadSteps& steps = {});
