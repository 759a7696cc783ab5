// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/Bitmap.h"
#include "core/Error.h"

#include "core/Error.h"

// The messages a picture that cannot be loaded fails with.
inline constexpr const char* kBitmapInvalidMessage =
    ZD_TRANSLATE_NOOP("EZDError", "ビットマップイメージが不正です");
// "%1" stands for the full path as it was built.
inline constexpr const char* kFileOpenMessage =
    ZD_TRANSLATE_NOOP("EZDError", "ファイル %1 は開けません");
// "%1" stands for the path; the picture's size follows the text.
inline constexpr const char* kBitmapTooLargeMessage =
    ZD_TRANSLATE_NOOP("EZDError", "ファイル %1 の画像が大きすぎます");
// A file that is not a bitmap, or one that ends before the picture its header
// describes; "%1" stands for the path.
inline constexpr const char* kBitmapFileInvalidMessage =
    ZD_TRANSLATE_NOOP("EZDError", "ファイル %1 はビットマップイメージとして不正です");
inline constexpr const char* kBitmapFileShortMessage =
    ZD_TRANSLATE_NOOP("EZDError", "ファイル %1 は画像の途中で終わっています");

// The most pixels one picture may have when the caller names no budget of its
// own (64 MiB of pixels); a small file can ask for far more (RLE, or a header
// with nothing behind it), so the size is checked before anything is allocated.
inline constexpr std::int64_t kMaxBmpPixels = std::int64_t{4096} * 4096;

// kFileOpenMessage for the file at path.
std::string FileOpenMessage(const std::string& path);
EZDError FileOpenError(const std::string& path);

// A picture larger than the budget it was decoded with; nothing was
// allocated for it. Width and Height are as its header gives them.
class EBmpTooLarge : public EZDError {
 public:
  EBmpTooLarge(std::int64_t width, std::int64_t height);
  std::int64_t Width;
  std::int64_t Height;
};

// Decodes a Windows bitmap file held in memory. Throws EZDError with
// kBitmapInvalidMessage for anything it does not accept, and EBmpTooLarge for
// a picture of more than maxPixels pixels (or a side beyond 16384).
TBitmap DecodeBmp(std::span<const std::uint8_t> bytes, std::int64_t maxPixels = kMaxBmpPixels);

// Replaces bitmap's pixels and size with the BMP file at path. On failure it
// throws EZDError naming the path (kFileOpenMessage, kBitmapFileInvalidMessage,
// kBitmapFileShortMessage, or kBitmapTooLargeMessage, with the size where the
// header gives one) and leaves bitmap as it was. The header is checked against
// the budget before any pixel is read, and no more of the file is read than
// the header says the picture takes.
void LoadBitmapFromFile(TBitmap& bitmap, const std::string& path,
                        std::int64_t maxPixels = kMaxBmpPixels);

// The first bytes of a BMP file, which hold all its headers (the file
// header and the largest info header).
inline constexpr std::size_t kBmpHeadBytes = 14 + 124;
// From a BMP file's first kBmpHeadBytes (or the whole file, if shorter): how
// many bytes from its start its picture takes. Fails as LoadBitmapFromFile
// does on the header alone, naming path, so that no more of a file is read
// than its header promises within the budget.
std::uint64_t BmpFileBytes(std::span<const std::uint8_t> head, const std::string& path,
                           std::int64_t maxPixels = kMaxBmpPixels);

// Decodes a BMP file held in memory (its first BmpFileBytes bytes are
// enough), failing as LoadBitmapFromFile does and naming path.
TBitmap DecodeBmpFile(std::span<const std::uint8_t> bytes, const std::string& path,
                      std::int64_t maxPixels = kMaxBmpPixels);
