// SPDX-License-Identifier: MIT
#include "core/BmpWriter.h"

#include <cstdio>
#include <memory>

#include "core/Error.h"
#include "core/IniFile.h"

namespace {

// Low byte first, as BMP fields are little-endian; the shifts make this hold whatever the host's
// byte order.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp24(const TBitmap& bitmap) {
  const auto width = static_cast<std::uint32_t>(bitmap.Width());
  const auto height = static_cast<std::uint32_t>(bitmap.Height());
  // Rounds the row up to a multiple of four: a width of 3 gives 9 bytes, stored as 12.
  const std::uint32_t stride = (width * 3 + 3) & ~3u;
  const std::uint32_t imageSize = stride * height;
  constexpr std::uint32_t kHeaders = 14 + 40;

  std::vector<std::uint8_t> out;
  out.reserve(kHeaders + imageSize);
  // BITMAPFILEHEADER
  out.push_back('B');
  out.push_back('M');
  Put32(out, kHeaders + imageSize);
  Put32(out, 0);
  // The pixels start right after the two headers, at byte 54, as 24-bit pixels need no palette.
  Put32(out, kHeaders);
  // BITMAPINFOHEADER: positive height means bottom-up rows.
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, imageSize);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);

  // The test comes before the decrement, so the unsigned row runs from height - 1 down to 0, and a
  // height of 0 writes no rows.
  for (std::uint32_t row = height; row-- > 0;) {
    const TPixel* line = bitmap.ScanLine(static_cast<std::int32_t>(row));
    for (std::uint32_t x = 0; x < width; ++x) {
      out.push_back(static_cast<std::uint8_t>(line[x]));        // blue
      out.push_back(static_cast<std::uint8_t>(line[x] >> 8));   // green
      out.push_back(static_cast<std::uint8_t>(line[x] >> 16));  // red
    }
    for (std::uint32_t pad = width * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

void SaveBitmapToFile(const TBitmap& bitmap, const std::string& path) {
  // Encoded before the file is opened, since "wb" empties an existing file at once.
  const std::vector<std::uint8_t> bytes = EncodeBmp24(bitmap);
  struct TCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, TCloser> file(std::fopen(path.c_str(), "wb"));
  bool ok =
      file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // Buffered bytes may reach the disk only at the close, so its result counts too. It stands
  // before "&& ok" so that the file is closed even after a short write.
  if (file) ok = std::fclose(file.release()) == 0 && ok;
  if (!ok) throw EZDError(kFileWriteMessage, {path});
}
