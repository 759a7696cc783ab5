// SPDX-License-Identifier: MIT
#include "core/BmpReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/Error.h"

namespace {

// A side longer than this is refused whatever the budget.
constexpr std::int64_t kMaxSide = 16384;
// A picture within a budget of n pixels fits in a file of n * 4 bytes (32
// bits, uncompressed) plus its headers and colour table; allow some slack.
constexpr std::int64_t kFileSlack = 1024 * 1024;

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;

constexpr std::size_t kFileHeaderSize = 14;
// The file header and the largest info header (V5): all ReadHeader reads.
constexpr std::size_t kHeadBytes = kBmpHeadBytes;
static_assert(kHeadBytes == kFileHeaderSize + 124);
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;

constexpr TPixel kBlack = 0xFF000000u;

[[noreturn]] void Invalid() {
  throw EZDError(kBitmapInvalidMessage);
}

// Little-endian reads that fail as an invalid bitmap instead of reading past
// the end of the bytes.
class TReader {
 public:
  explicit TReader(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
  std::size_t Size() const { return FBytes.size(); }
  std::uint8_t U8(std::size_t at) const {
    if (at >= FBytes.size()) Invalid();
    return FBytes[at];
  }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(U8(at) | (U8(at + 1) << 8));
  }
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(U16(at)) | (static_cast<std::uint32_t>(U16(at + 2)) << 16);
  }
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  const std::uint8_t* Data() const { return FBytes.data(); }

 private:
  std::span<const std::uint8_t> FBytes;
};

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct TChannel {
  std::uint32_t Mask = 0;
  int Shift = 0;
  std::uint64_t Max = 0;

  static TChannel FromMask(std::uint32_t mask) {
    TChannel c;
    c.Mask = mask;
    if (mask == 0) return c;
    c.Shift = std::countr_zero(mask);
    const std::uint32_t bits = mask >> c.Shift;
    // Only a contiguous run of bits is a channel.
    if ((bits & (bits + 1)) != 0) Invalid();
    c.Max = bits;
    return c;
  }
  std::uint32_t Get(std::uint32_t v) const {
    if (Max == 0) return 0;
    const std::uint64_t raw = (v & Mask) >> Shift;
    return static_cast<std::uint32_t>((raw * 255 + Max / 2) / Max);
  }
};

struct THeader {
  std::int64_t Width = 0;
  std::int64_t Height = 0;  // always positive; TopDown tells the row order
  bool TopDown = false;
  std::uint32_t BitCount = 0;
  std::uint32_t Compression = kBiRgb;
  std::uint32_t SizeImage = 0;
  std::uint32_t ColorsUsed = 0;
  std::array<std::uint32_t, 3> Masks{};  // red, green, blue
  std::size_t PaletteAt = 0;             // file offset of the colour table
  std::size_t PaletteEntrySize = 4;
  std::size_t PixelsAt = 0;
};

THeader ReadHeader(const TReader& in, std::int64_t maxPixels) {
  if (in.Size() < kFileHeaderSize + 4 || in.U8(0) != 'B' || in.U8(1) != 'M') Invalid();
  THeader h;
  h.PixelsAt = in.U32(10);
  const std::uint32_t headerSize = in.U32(14);
  const std::size_t at = kFileHeaderSize;

  if (headerSize == kCoreHeaderSize) {
    // OS/2 and Windows 2 bitmaps: 16-bit sizes, always bottom-up, 3-byte palette entries.
    h.Width = in.U16(at + 4);
    h.Height = in.U16(at + 6);
    if (in.U16(at + 8) != 1) Invalid();
    h.BitCount = in.U16(at + 10);
    if (h.BitCount != 1 && h.BitCount != 4 && h.BitCount != 8 && h.BitCount != 24) Invalid();
    h.PaletteEntrySize = 3;
    h.PaletteAt = at + kCoreHeaderSize;
  } else if (headerSize == kInfoHeaderSize || headerSize == 52 || headerSize == 56 ||
             headerSize == 108 || headerSize == 124) {
    // BITMAPINFOHEADER, its V2/V3 extensions with the masks inside, V4 and V5.
    h.Width = in.I32(at + 4);
    const std::int32_t height = in.I32(at + 8);
    h.TopDown = height < 0;
    h.Height = height < 0 ? -static_cast<std::int64_t>(height) : height;
    if (in.U16(at + 12) != 1) Invalid();
    h.BitCount = in.U16(at + 14);
    h.Compression = in.U32(at + 16);
    h.SizeImage = in.U32(at + 20);
    h.ColorsUsed = in.U32(at + 32);
    h.PaletteAt = at + headerSize;
    if (h.Compression == kBiBitfields) {
      // A plain info header keeps the three masks right after itself.
      const std::size_t masksAt = at + kInfoHeaderSize;
      for (std::size_t i = 0; i < 3; ++i) h.Masks[i] = in.U32(masksAt + 4 * i);
      if (headerSize == kInfoHeaderSize) h.PaletteAt += 12;
    }
  } else {
    Invalid();
  }

  if (h.Width <= 0 || h.Height <= 0) Invalid();
  if (h.Width > kMaxSide || h.Height > kMaxSide || h.Width * h.Height > maxPixels)
    throw EBmpTooLarge(h.Width, h.Height);

  switch (h.Compression) {
    case kBiRgb:
      if (h.BitCount != 1 && h.BitCount != 4 && h.BitCount != 8 && h.BitCount != 16 &&
          h.BitCount != 24 && h.BitCount != 32) {
        Invalid();
      }
      break;
    case kBiRle8:
      if (h.BitCount != 8 || h.TopDown) Invalid();
      break;
    case kBiRle4:
      if (h.BitCount != 4 || h.TopDown) Invalid();
      break;
    case kBiBitfields:
      if (h.BitCount != 16 && h.BitCount != 32) Invalid();
      if (h.BitCount == 16) {
        for (std::uint32_t m : h.Masks) {
          if (m > 0xFFFFu) Invalid();
        }
      }
      break;
    default:
      Invalid();
  }
  if (h.Compression == kBiRgb && h.BitCount == 16) h.Masks = {0x7C00u, 0x03E0u, 0x001Fu};
  if (h.PixelsAt < h.PaletteAt) Invalid();
  return h;
}

// The most bytes RLE data needs for a picture: every pixel its own
// two-byte run, a line end per row, and the picture's end.
std::int64_t MaxRleBytes(const THeader& h) {
  return 2 * h.Width * h.Height + 2 * h.Height + 2;
}

// How much of the file the header says the picture takes; Exact is false
// where RLE data without a size may end sooner.
struct TFileExtent {
  std::int64_t Bytes;
  bool Exact;
};

TFileExtent FileExtent(const THeader& h) {
  const auto pixelsAt = static_cast<std::int64_t>(h.PixelsAt);
  if (h.Compression == kBiRle8 || h.Compression == kBiRle4) {
    if (h.SizeImage == 0) return {pixelsAt + MaxRleBytes(h), false};
    return {pixelsAt + h.SizeImage, true};
  }
  const std::int64_t stride = (h.Width * h.BitCount + 31) / 32 * 4;
  return {pixelsAt + stride * h.Height, true};
}

// The colour table; indices beyond it give black rather than a read past it.
std::array<TPixel, 256> ReadPalette(const TReader& in, const THeader& h) {
  std::array<TPixel, 256> palette;
  palette.fill(kBlack);
  if (h.BitCount > 8) return palette;
  const std::uint64_t full = std::uint64_t{1} << h.BitCount;
  const std::uint64_t count = h.ColorsUsed == 0 || h.ColorsUsed > full ? full : h.ColorsUsed;
  // The table must lie between the header and the pixels.
  if (h.PaletteAt + count * h.PaletteEntrySize > h.PixelsAt) Invalid();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = h.PaletteAt + i * h.PaletteEntrySize;
    palette[i] = kBlack | (static_cast<TPixel>(in.U8(at + 2)) << 16) |
                 (static_cast<TPixel>(in.U8(at + 1)) << 8) | in.U8(at);
  }
  return palette;
}

std::vector<TPixel> DecodeRows(const TReader& in, const THeader& h,
                               const std::array<TPixel, 256>& palette) {
  const std::int64_t stride = (h.Width * h.BitCount + 31) / 32 * 4;
  if (static_cast<std::int64_t>(h.PixelsAt) + stride * h.Height >
      static_cast<std::int64_t>(in.Size())) {
    Invalid();
  }
  const std::array<TChannel, 3> ch = {TChannel::FromMask(h.Masks[0]),
                                      TChannel::FromMask(h.Masks[1]),
                                      TChannel::FromMask(h.Masks[2])};
  const bool bitfields = h.BitCount == 16 || (h.BitCount == 32 && h.Compression == kBiBitfields);

  const auto width = static_cast<std::size_t>(h.Width);
  std::vector<TPixel> pixels(width * static_cast<std::size_t>(h.Height));
  for (std::int64_t y = 0; y < h.Height; ++y) {
    const std::uint8_t* row = in.Data() + h.PixelsAt + y * stride;
    const std::int64_t outY = h.TopDown ? y : h.Height - 1 - y;
    TPixel* out = pixels.data() + static_cast<std::size_t>(outY) * width;
    for (std::size_t x = 0; x < width; ++x) {
      switch (h.BitCount) {
        case 1:
          out[x] = palette[(row[x / 8] >> (7 - x % 8)) & 1u];
          break;
        case 4:
          out[x] = palette[(row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xFu];
          break;
        case 8:
          out[x] = palette[row[x]];
          break;
        case 24: {
          const std::uint8_t* p = row + 3 * x;
          out[x] =
              kBlack | (static_cast<TPixel>(p[2]) << 16) | (static_cast<TPixel>(p[1]) << 8) | p[0];
          break;
        }
        default: {
          std::uint32_t v = 0;
          if (h.BitCount == 16) {
            v = static_cast<std::uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
          } else {
            const std::uint8_t* p = row + 4 * x;
            v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
          }
          // The alpha byte or mask is ignored: pictures are copied opaque.
          out[x] = bitfields ? kBlack | (ch[0].Get(v) << 16) | (ch[1].Get(v) << 8) | ch[2].Get(v)
                             : kBlack | (v & 0xFFFFFFu);
        }
      }
    }
  }
  return pixels;
}

// RLE8 and RLE4: pixels the data skips (by a delta or an early end of line)
// take colour 0 of the palette; runs past the right edge are clipped.
std::vector<TPixel> DecodeRle(const TReader& in, const THeader& h,
                              const std::array<TPixel, 256>& palette) {
  std::size_t end = in.Size();
  if (h.SizeImage != 0) {
    if (h.PixelsAt + static_cast<std::uint64_t>(h.SizeImage) > in.Size()) Invalid();
    end = h.PixelsAt + h.SizeImage;
  }
  const bool rle4 = h.Compression == kBiRle4;
  const auto width = static_cast<std::size_t>(h.Width);
  const auto height = static_cast<std::size_t>(h.Height);
  std::vector<TPixel> pixels(width * height, palette[0]);

  std::size_t x = 0;
  std::size_t y = 0;  // counted from the bottom row
  const auto put = [&](std::uint8_t index) {
    if (x < width && y < height) pixels[(height - 1 - y) * width + x] = palette[index];
    ++x;
  };
  std::size_t at = h.PixelsAt;
  while (y < height) {
    if (at + 2 > end) Invalid();  // data ended before the picture did
    const std::uint8_t count = in.U8(at);
    const std::uint8_t value = in.U8(at + 1);
    at += 2;
    if (count > 0) {
      for (std::size_t i = 0; i < count && x < width; ++i) {
        put(rle4 ? static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0xFu) : value);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // move right and up
      if (at + 2 > end) Invalid();
      x += in.U8(at);
      y += in.U8(at + 1);
      at += 2;
    } else {  // a literal run, padded to a 16-bit boundary
      const std::size_t bytes = rle4 ? (value + 1u) / 2u : value;
      const std::size_t padded = bytes + (bytes % 2);
      if (at + padded > end) Invalid();
      for (std::size_t i = 0; i < value; ++i) {
        const std::uint8_t b = in.U8(at + (rle4 ? i / 2 : i));
        put(rle4 ? static_cast<std::uint8_t>(i % 2 == 0 ? b >> 4 : b & 0xFu) : b);
      }
      at += padded;
    }
  }
  return pixels;
}

// Appends to bytes what fd holds, until bytes holds want or the file ends.
void ReadUpTo(int fd, const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t want) {
  constexpr std::size_t kChunk = 1024 * 1024;
  while (bytes.size() < want) {
    const std::size_t done = bytes.size();
    bytes.resize(done + std::min(kChunk, want - done));
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      bytes.resize(done);
      continue;
    }
    if (n < 0) throw FileOpenError(path);
    bytes.resize(done + static_cast<std::size_t>(n));
    if (n == 0) return;
  }
}

// A file descriptor closed however the read ends.
class TFile {
 public:
  explicit TFile(int fd) : FFd(fd) {}
  ~TFile() {
    if (FFd >= 0) ::close(FFd);
  }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  int Fd() const { return FFd; }

 private:
  int FFd;
};

// The most bytes from the start of a BMP file that a picture of at most
// maxPixels pixels can take.
std::uint64_t BmpReadLimit(std::int64_t maxPixels) {
  const std::int64_t pixels = std::clamp<std::int64_t>(maxPixels, 0, kMaxSide * kMaxSide);
  return static_cast<std::uint64_t>(pixels * 4 + kFileSlack);
}

// The header of the BMP file at path, from its first bytes, and how much of
// the file its picture takes; fails naming path as LoadBitmapFromFile does.
std::pair<THeader, TFileExtent> CheckedHeader(std::span<const std::uint8_t> head,
                                              const std::string& path, std::int64_t maxPixels) {
  THeader h;
  try {
    h = ReadHeader(TReader(head), maxPixels);
  } catch (const EBmpTooLarge& e) {
    throw EZDError(ZD_TRANSLATE_NOOP("EZDError", "ファイル %1 の画像が大きすぎます (%2 x %3)"),
                   {path, std::to_string(e.Width), std::to_string(e.Height)});
  } catch (const EZDError&) {
    throw EZDError(kBitmapFileInvalidMessage, {path});
  }
  // Within the budget a picture takes at most 4 bytes a pixel; a header
  // that puts its pixels much further out is refused before reading them.
  const TFileExtent extent = FileExtent(h);
  if (static_cast<std::uint64_t>(extent.Bytes) > BmpReadLimit(maxPixels))
    throw EZDError(kBitmapTooLargeMessage, {path});
  return {h, extent};
}

// Decodes the picture's bytes, read as far as its extent or the file's end.
TBitmap DecodeRead(std::span<const std::uint8_t> bytes, const TFileExtent& extent,
                   const std::string& path, std::int64_t maxPixels) {
  if (extent.Exact && bytes.size() < static_cast<std::uint64_t>(extent.Bytes))
    throw EZDError(kBitmapFileShortMessage, {path});
  try {
    return DecodeBmp(bytes, maxPixels);
  } catch (const EZDError&) {
    throw EZDError(kBitmapFileInvalidMessage, {path});
  }
}

// Reads and decodes the BMP file at path: its header first, then no more of
// the file than the header says the picture takes. Anything that is not a
// regular file cannot be opened.
TBitmap ReadBmpFile(const std::string& path, std::int64_t maxPixels) {
  if (path.empty()) throw FileOpenError(path);
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  const TFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Fd() < 0) throw FileOpenError(path);
  struct stat st {};
  if (::fstat(file.Fd(), &st) != 0 || !S_ISREG(st.st_mode)) throw FileOpenError(path);

  std::vector<std::uint8_t> bytes;
  ReadUpTo(file.Fd(), path, bytes, kHeadBytes);
  const TFileExtent extent = CheckedHeader(bytes, path, maxPixels).second;
  const auto want = static_cast<std::size_t>(extent.Bytes);
  // The size a regular file reports saves reading a file too short; files
  // that report 0 (as under /proc) are read to find out.
  if (extent.Exact && st.st_size > 0 && st.st_size < extent.Bytes)
    throw EZDError(kBitmapFileShortMessage, {path});
  if (st.st_size > 0) bytes.reserve(std::min(want, static_cast<std::size_t>(st.st_size)));
  ReadUpTo(file.Fd(), path, bytes, want);
  return DecodeRead(bytes, extent, path, maxPixels);
}

}  // namespace

std::string FileOpenMessage(const std::string& path) {
  return FormatMessage(kFileOpenMessage, {path});
}

EZDError FileOpenError(const std::string& path) {
  return EZDError(kFileOpenMessage, {path});
}

EBmpTooLarge::EBmpTooLarge(std::int64_t width, std::int64_t height)
    : EZDError(ZD_TRANSLATE_NOOP("EZDError", "ビットマップイメージが大きすぎます (%1 x %2)"),
               {std::to_string(width), std::to_string(height)}),
      Width(width),
      Height(height) {}

TBitmap DecodeBmp(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
  const TReader in(bytes);
  const THeader h = ReadHeader(in, maxPixels);
  if (h.PixelsAt > in.Size()) Invalid();
  const std::array<TPixel, 256> palette = ReadPalette(in, h);
  std::vector<TPixel> pixels = h.Compression == kBiRle8 || h.Compression == kBiRle4
                                   ? DecodeRle(in, h, palette)
                                   : DecodeRows(in, h, palette);
  TBitmap bitmap;
  bitmap.Assign(static_cast<std::int32_t>(h.Width), static_cast<std::int32_t>(h.Height),
                std::move(pixels));
  return bitmap;
}

std::uint64_t BmpFileBytes(std::span<const std::uint8_t> head, const std::string& path,
                           std::int64_t maxPixels) {
  return static_cast<std::uint64_t>(
      CheckedHeader(head, path, std::max<std::int64_t>(maxPixels, 0)).second.Bytes);
}

TBitmap DecodeBmpFile(std::span<const std::uint8_t> bytes, const std::string& path,
                      std::int64_t maxPixels) {
  maxPixels = std::max<std::int64_t>(maxPixels, 0);
  const TFileExtent extent = CheckedHeader(bytes, path, maxPixels).second;
  // What lies past the picture is never looked at, as in a file read.
  const std::size_t used = std::min(bytes.size(), static_cast<std::size_t>(extent.Bytes));
  return DecodeRead(bytes.first(used), extent, path, maxPixels);
}

void LoadBitmapFromFile(TBitmap& bitmap, const std::string& path, std::int64_t maxPixels) {
  bitmap = ReadBmpFile(path, std::max<std::int64_t>(maxPixels, 0));
}
