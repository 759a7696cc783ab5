// SPDX-License-Identifier: MIT
#include "core/BmpReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Error.h"

// The fixtures are written by data/make_bmp_fixtures.py; each good one encodes
// one of the pictures below, each bad one is named after its fault.
namespace {

const std::string kDataDir = std::string(ZINDREL_TEST_DATA) + "/bmp/";

std::vector<std::uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(kDataDir + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<TPixel> PixelsOf(const TBitmap& b) {
  return std::vector<TPixel>(b.Pixels(), b.Pixels() + b.Width() * b.Height());
}

// 3x2: red, green, blue over white, black, #123456.
const std::vector<TPixel> kPicture6 = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                       0xFFFFFFFF, 0xFF000000, 0xFF123456};

struct TGoodCase {
  const char* File;
  std::int32_t Width;
  std::int32_t Height;
  std::vector<TPixel> Pixels;  // top row first
};

class BmpVariant : public testing::TestWithParam<TGoodCase> {};

TEST_P(BmpVariant, DecodesToThePicture) {
  const TGoodCase& c = GetParam();
  const TBitmap b = DecodeBmp(ReadFixture(c.File));
  EXPECT_EQ(b.Width(), c.Width);
  EXPECT_EQ(b.Height(), c.Height);
  EXPECT_EQ(PixelsOf(b), c.Pixels);
}

// 5-bit and 6-bit channels scale to 8 bits rounding to nearest:
// 16/31 -> 132 (0x84), 8/31 -> 66 (0x42), 32/63 -> 130 (0x82), 1/31 -> 8.
INSTANTIATE_TEST_SUITE_P(
    Variants, BmpVariant,
    testing::Values(
        TGoodCase{"rgb24_bottom_up.bmp", 3, 2, kPicture6},
        TGoodCase{"rgb24_top_down.bmp", 3, 2, kPicture6},
        TGoodCase{"rgb32_alpha_ignored.bmp", 3, 2, kPicture6},
        TGoodCase{"bitfields32_rgbx.bmp", 3, 2, kPicture6},
        TGoodCase{"v4_bitfields32.bmp", 3, 2, kPicture6}, TGoodCase{"v5_pal8.bmp", 3, 2, kPicture6},
        TGoodCase{"pal8_full_palette.bmp", 3, 2, kPicture6},
        TGoodCase{"pal4_3x2.bmp", 3, 2, kPicture6}, TGoodCase{"core_rgb24.bmp", 3, 2, kPicture6},
        TGoodCase{"core_pal8.bmp", 3, 2, kPicture6},
        TGoodCase{"rgb16_555.bmp",
                  3,
                  2,
                  {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF844208}},
        TGoodCase{"bitfields16_565.bmp",
                  3,
                  2,
                  {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF848208}},
        // Ten pixels cross a byte boundary; rows are padded to four bytes.
        TGoodCase{
            "pal1_10x2.bmp", 10, 2, {0xFFAABBCC, 0xFF112233, 0xFFAABBCC, 0xFF112233, 0xFFAABBCC,
                                     0xFF112233, 0xFFAABBCC, 0xFF112233, 0xFFAABBCC, 0xFF112233,  //
                                     0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233,
                                     0xFF112233, 0xFF112233, 0xFF112233, 0xFFAABBCC, 0xFFAABBCC}},
        // An index past a two-colour table reads as black, never past the table.
        TGoodCase{"pal8_index_beyond_palette.bmp", 2, 1, {0xFFAABBCC, 0xFF000000}},
        // Runs, a padded literal, end of line before the edge and a delta:
        // skipped pixels take colour 0 (0x101010).
        TGoodCase{"rle8_delta.bmp",
                  4,
                  3,
                  {0xFF101010, 0xFF101010, 0xFF0000FF, 0xFF0000FF,  //
                   0xFF00FF00, 0xFF0000FF, 0xFF00FF00, 0xFF101010,  //
                   0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}},
        TGoodCase{"rle4_literal.bmp",
                  5,
                  2,
                  {0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00, 0xFFFF0000,  //
                   0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF}}),
    [](const testing::TestParamInfo<TGoodCase>& info) {
      std::string name = info.param.File;
      name = name.substr(0, name.find('.'));
      return name;
    });

class BmpFault : public testing::TestWithParam<const char*> {};

TEST_P(BmpFault, IsRejectedAsInvalid) {
  const std::vector<std::uint8_t> bytes = ReadFixture(GetParam());
  try {
    DecodeBmp(bytes);
    FAIL() << "decoded " << GetParam();
  } catch (const EZDError& e) {
    EXPECT_STREQ(e.what(), kBitmapInvalidMessage);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BmpFault,
    testing::Values("empty.bmp", "bad_magic.bmp", "truncated_header.bmp", "truncated_pixels.bmp",
                    "zero_width.bmp", "two_planes.bmp", "unknown_header_size.bmp", "bpp_2.bmp",
                    "jpeg_compression.bmp", "bitfields_24bit.bmp", "scattered_mask.bmp",
                    "mask_wider_than_16bit.bmp", "pixel_offset_past_end.bmp",
                    "pixel_offset_inside_header.bmp", "palette_overlaps_pixels.bmp",
                    "rle8_top_down.bmp", "rle8_with_4bit.bmp", "rle8_cut_run.bmp",
                    "rle8_no_end.bmp", "rle8_literal_past_end.bmp", "rle8_size_image_past_end.bmp"),
    [](const testing::TestParamInfo<const char*>& info) {
      std::string name = info.param;
      return name.substr(0, name.find('.'));
    });

// Every prefix of a valid file is truncated and must fail cleanly.
TEST(BmpReader, EveryTruncationOfAValidFileFails) {
  for (const char* file : {"rgb24_bottom_up.bmp", "v5_pal8.bmp", "rle4_literal.bmp"}) {
    const std::vector<std::uint8_t> bytes = ReadFixture(file);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      EXPECT_THROW(DecodeBmp(std::span(bytes.data(), n)), EZDError) << file << " cut to " << n;
    }
  }
}

TBitmap Marked() {
  TBitmap b(2, 1);
  b.SetPixel(0, 0, 0xFF123456);
  return b;
}

TEST(BmpReader, LoadsFromFile) {
  TBitmap b = Marked();
  LoadBitmapFromFile(b, kDataDir + "rgb24_bottom_up.bmp");
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(PixelsOf(b), kPicture6);
}

TEST(BmpReader, FileThatCannotBeOpenedNamesThePathAndKeepsTheBitmap) {
  const std::string dir = testing::TempDir() + "bmp_open_errors";
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/pipe.bmp";
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  const std::string paths[] = {"", kDataDir + "absent.bmp", kDataDir, dir, fifo};
  for (const std::string& path : paths) {
    TBitmap b = Marked();
    try {
      LoadBitmapFromFile(b, path);
      ADD_FAILURE() << "opened '" << path << "'";
    } catch (const EZDError& e) {
      EXPECT_EQ(std::string(e.what()), "ファイル " + path + " は開けません");
    }
    EXPECT_EQ(b, Marked()) << path;
  }
  std::filesystem::remove_all(dir);
}

// Pictures beyond the budget are refused from the header alone, before any
// pixel is allocated, with the file's path and the size it asked for.
struct TTooLargeCase {
  const char* File;
  std::int64_t Budget;
  const char* Size;
};

class BmpTooLarge : public testing::TestWithParam<TTooLargeCase> {};

TEST_P(BmpTooLarge, IsRefusedNamingFileAndSize) {
  const TTooLargeCase& c = GetParam();
  TBitmap b = Marked();
  try {
    LoadBitmapFromFile(b, kDataDir + c.File, c.Budget);
    ADD_FAILURE() << "loaded " << c.File;
  } catch (const EZDError& e) {
    EXPECT_EQ(std::string(e.what()),
              "ファイル " + kDataDir + c.File + " の画像が大きすぎます (" + c.Size + ")");
  }
  EXPECT_EQ(b, Marked());
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, BmpTooLarge,
    testing::Values(
        // 64 bytes of RLE asking for 64 Mpixel (256 MiB).
        TTooLargeCase{"rle8_bomb_16384x4096.bmp", kMaxBmpPixels, "16384 x 4096"},
        TTooLargeCase{"huge_dimensions.bmp", kMaxBmpPixels, "100000 x 100000"},
        TTooLargeCase{"too_many_pixels.bmp", kMaxBmpPixels, "16384 x 8192"},
        TTooLargeCase{"min_int_height.bmp", kMaxBmpPixels, "1 x 2147483648"},
        // A caller's budget counts: 3 x 2 is one pixel too many for 5.
        TTooLargeCase{"rgb24_bottom_up.bmp", 5, "3 x 2"},
        // A side beyond 16384 fails whatever the budget.
        TTooLargeCase{"huge_dimensions.bmp", std::int64_t{1} << 40, "100000 x 100000"}),
    [](const testing::TestParamInfo<TTooLargeCase>& info) {
      std::string name = info.param.File;
      return name.substr(0, name.find('.')) + "_" + std::to_string(info.index);
    });

TEST(BmpReader, ABudgetOfExactlyThePictureLoadsIt) {
  TBitmap b;
  LoadBitmapFromFile(b, kDataDir + "rgb24_bottom_up.bmp", 6);
  EXPECT_EQ(PixelsOf(b), kPicture6);
}

// A file that fails after it was opened names itself, whatever the fault,
// and leaves the bitmap as it was.
struct TFileFaultCase {
  const char* File;
  const char* Message;  // after "ファイル <path> "
};

class BmpFileFault : public testing::TestWithParam<TFileFaultCase> {};

TEST_P(BmpFileFault, NamesTheFileAndKeepsTheBitmap) {
  const TFileFaultCase& c = GetParam();
  TBitmap b = Marked();
  try {
    LoadBitmapFromFile(b, kDataDir + c.File);
    ADD_FAILURE() << "loaded " << c.File;
  } catch (const EZDError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル " + kDataDir + c.File + " " + c.Message);
  }
  EXPECT_EQ(b, Marked());
}

constexpr const char* kNotABitmap = "はビットマップイメージとして不正です";
constexpr const char* kEndsEarly = "は画像の途中で終わっています";

INSTANTIATE_TEST_SUITE_P(Faults, BmpFileFault,
                         testing::Values(TFileFaultCase{"empty.bmp", kNotABitmap},
                                         TFileFaultCase{"bad_magic.bmp", kNotABitmap},
                                         TFileFaultCase{"truncated_header.bmp", kNotABitmap},
                                         TFileFaultCase{"jpeg_compression.bmp", kNotABitmap},
                                         TFileFaultCase{"palette_overlaps_pixels.bmp", kNotABitmap},
                                         TFileFaultCase{"rle8_cut_run.bmp", kNotABitmap},
                                         // Files that hold less than their headers promise.
                                         TFileFaultCase{"truncated_pixels.bmp", kEndsEarly},
                                         TFileFaultCase{"pixel_offset_past_end.bmp", kEndsEarly},
                                         TFileFaultCase{"rle8_size_image_past_end.bmp",
                                                        kEndsEarly}),
                         [](const testing::TestParamInfo<TFileFaultCase>& info) {
                           const std::string name = info.param.File;
                           return name.substr(0, name.find('.'));
                         });

// The header's promise is read, and nothing past it: a file far longer than
// its picture loads the picture; one that promises more than the budget could
// ever need is refused from its header, before its pixels are read.
TEST(BmpReader, ReadsWhatTheHeaderPromises) {
  const std::string dir = testing::TempDir() + "bmp_promise";
  std::filesystem::create_directories(dir);
  const std::vector<std::uint8_t> good = ReadFixture("rgb24_bottom_up.bmp");

  const std::string longer = dir + "/longer.bmp";
  {
    std::ofstream out(longer, std::ios::binary);
    out.write(reinterpret_cast<const char*>(good.data()),
              static_cast<std::streamsize>(good.size()));
    out << std::string(4096, 'x');
  }
  TBitmap b;
  LoadBitmapFromFile(b, longer);
  EXPECT_EQ(PixelsOf(b), kPicture6);

  // Pixels put 128 MiB past the header of a 3 x 2 picture.
  std::vector<std::uint8_t> far = good;
  far[10] = 0;
  far[11] = 0;
  far[12] = 0;
  far[13] = 8;
  const std::string farPath = dir + "/far.bmp";
  std::ofstream(farPath, std::ios::binary)
      .write(reinterpret_cast<const char*>(far.data()), static_cast<std::streamsize>(far.size()));
  b = Marked();
  try {
    LoadBitmapFromFile(b, farPath);
    ADD_FAILURE();
  } catch (const EZDError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル " + farPath + " の画像が大きすぎます");
  }
  EXPECT_EQ(b, Marked());
  std::filesystem::remove_all(dir);
}

}  // namespace
