#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/Bitmap.h"

#include "core/Error.h"

// The messages a picture that cannot be loaded fails with.
inline constexpr const char* kBitmapInvalidMessage =
    ZD_TRANSLATE_NOOP("EZDError", "ビットマップイメージが不正です");
// "%1" stands for the full path as it was built.
inline constexpr const char* kFileOpenMessage =
    ZD_TRANSLATE_NOOP("EZDError", "ファイル %1 は開けません");

// kFileOpenMessage for the file at path, as text and as the error to throw.
std::string FileOpenMessage(const std::string& path);
EZDError FileOpenError(const std::string& path);

// Decodes a Windows bitmap file held in memory. Throws EZDError with
// kBitmapInvalidMessage for anything it does not accept; the size is checked
// before anything is allocated.
TBitmap DecodeBmp(std::span<const std::uint8_t> bytes);

// Replaces bitmap's pixels and size with the BMP file at path. On failure it
// throws EZDError (kFileOpenMessage with the path, or kBitmapInvalidMessage)
// and leaves bitmap as it was.
void LoadBitmapFromFile(TBitmap& bitmap, const std::string& path);
