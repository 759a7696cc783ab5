// SPDX-License-Identifier: MIT
// The writer behind the test skins and zindrel-frame's output.
#include "core/BmpWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

TEST(BmpWriter, WritesBottomUpRowsOfBgrPaddedToFourBytes) {
  TBitmap b(1, 2);
  b.SetPixel(0, 0, 0xFF112233u);  // top row
  b.SetPixel(0, 1, 0xFFAABBCCu);
  const std::vector<std::uint8_t> bytes = EncodeBmp24(b);
  ASSERT_EQ(bytes.size(), 54u + 2 * 4);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(bytes[2], 62);   // file size
  EXPECT_EQ(bytes[10], 54);  // pixels offset
  EXPECT_EQ(bytes[14], 40);  // BITMAPINFOHEADER
  EXPECT_EQ(bytes[18], 1);   // width
  EXPECT_EQ(bytes[22], 2);   // height, positive: bottom-up
  EXPECT_EQ(bytes[28], 24);  // bits per pixel
  const std::vector<std::uint8_t> pixels(bytes.begin() + 54, bytes.end());
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0xCC, 0xBB, 0xAA, 0, 0x33, 0x22, 0x11, 0}));
}

TEST(BmpWriter, UnwritablePathThrowsNamingIt) {
  try {
    SaveBitmapToFile(TBitmap(1, 1), "/nonexistent-folder/x.bmp");
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/x.bmp"), std::string::npos);
  }
}
