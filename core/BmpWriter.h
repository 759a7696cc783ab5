// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Bitmap.h"

// A Windows bitmap file of the picture: 24 bits per pixel, uncompressed,
// rows bottom-up and padded to four bytes, as every BMP reader accepts.
std::vector<std::uint8_t> EncodeBmp24(const TBitmap& bitmap);

// Writes EncodeBmp24(bitmap) to path. Throws EZDError naming the file when
// it cannot be written.
void SaveBitmapToFile(const TBitmap& bitmap, const std::string& path);
