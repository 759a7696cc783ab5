// SPDX-License-Identifier: MIT
#pragma once

// Test skins, in memory or written to a temporary folder: every picture is a solid or
// striped BMP whose pixels say where they came from, and the variant number
// makes two skins differ in every picture, size and position.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/Bitmap.h"
#include "core/BmpWriter.h"
#include "skin/SkinSource.h"

namespace skintest {

class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zindrel-skin-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    FPath = pattern;
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline TBitmap Solid(std::int32_t w, std::int32_t h, TPixel p) {
  TBitmap b(w, h);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) b.SetPixel(x, y, p);
  return b;
}

inline void WriteBmp(const std::string& path, const TBitmap& b) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  SaveBitmapToFile(b, path);
}

// Glyph k of a strip, and row r of a bar, each have a colour of their own.
inline TPixel GlyphPixel(int k) {
  return 0xFF101000u + static_cast<TPixel>(k);
}
inline TPixel BarPixel(int r) {
  return 0xFF00A000u + static_cast<TPixel>(r);
}

inline TBitmap GlyphStrip(std::int32_t cellW, std::int32_t h, std::int32_t extra = 0) {
  TBitmap b(cellW * 11 + extra, h);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < b.Width(); ++x) b.SetPixel(x, y, GlyphPixel(x / cellW));
  return b;
}

inline TBitmap Bar(std::int32_t h, std::int32_t w = 1) {
  TBitmap b(w, h);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) b.SetPixel(x, y, BarPixel(y));
  return b;
}

inline constexpr const char* kDirections[] = {"Total", "Incoming", "Outgoing"};

// The pictures of skin variant v, as the skin writes them.
struct TVariantPictures {
  TBitmap Background, Char, UnitKB, UnitMB, UnitKbps, UnitMbps, Bars[3];
};

inline TVariantPictures Pictures(int v) {
  const auto tag = static_cast<TPixel>(v) << 16;
  TVariantPictures p;
  p.Background = Solid(30 + v, 12 + v, 0xFF000001u | tag);
  p.Char = GlyphStrip(2 + v, 3 + v);
  p.UnitKB = Solid(4 + v, 2 + v, 0xFF000002u | tag);
  p.UnitMB = Solid(5 + v, 3 + v, 0xFF000003u | tag);
  p.UnitKbps = Solid(6 + v, 4 + v, 0xFF000004u | tag);
  p.UnitMbps = Solid(7 + v, 5 + v, 0xFF000005u | tag);
  for (int d = 0; d < 3; ++d) p.Bars[d] = Bar(8 + v + d, 1 + d);
  return p;
}

// skin.ini keys of variant v; override maps "Section.Key" to a value, or to
// "" with the key in drop to leave it out.
inline std::string SkinIni(int v, const std::map<std::string, std::string>& override = {},
                           const std::set<std::string>& drop = {}) {
  std::map<std::string, std::string> values;
  auto put = [&](const std::string& sk, const std::string& value) { values[sk] = value; };
  put("Window.BMP_Background", "back.bmp");
  put("Window.Width", std::to_string(40 + v));
  put("Window.Height", std::to_string(16 + v));
  put("Window.BMP_Char", "char.bmp");
  put("Window.BMP_UnitKB", "kb.bmp");
  put("Window.BMP_UnitMB", "mb.bmp");
  put("Window.BMP_UnitKbps", "kbps.bmp");
  put("Window.BMP_UnitMbps", "mbps.bmp");
  for (int d = 0; d < 3; ++d) {
    const std::string s = std::string(kDirections[d]) + ".";
    const int n = 10 * v + d;
    put(s + "BMP_GraphBar", "bar" + std::to_string(d) + ".bmp");
    put(s + "Graph_Color", std::to_string(0x102030 + n));
    put(s + "Graph_Top", std::to_string(1 + n));
    put(s + "Graph_Left", std::to_string(2 + n));
    put(s + "Graph_Width", std::to_string(5 + n));
    put(s + "Graph_Height", std::to_string(4 + n));
    put(s + "Pos_Char_Usage_Top", std::to_string(3 + n));
    put(s + "Pos_Char_Usage_Left", std::to_string(4 + n));
    put(s + "Pos_Char_Value_Top", std::to_string(5 + n));
    put(s + "Pos_Char_Value_Left", std::to_string(6 + n));
    put(s + "Pos_Unit_Top", std::to_string(7 + n));
    put(s + "Pos_Unit_Left", std::to_string(8 + n));
  }
  for (const auto& [k, value] : override) values[k] = value;

  std::string text;
  for (const char* section : {"Window", "Total", "Incoming", "Outgoing"}) {
    if (drop.count(section)) continue;
    text += "[" + std::string(section) + "]\n";
    const std::string prefix = std::string(section) + ".";
    for (const auto& [k, value] : values) {
      if (k.rfind(prefix, 0) != 0 || drop.count(k)) continue;
      text += k.substr(prefix.size()) + "=" + value + "\n";
    }
  }
  return text;
}

// The pictures of variant v as BMP files, by the names SkinIni gives them.
inline std::map<std::string, std::vector<std::uint8_t>> PictureFiles(int v) {
  const TVariantPictures p = Pictures(v);
  std::map<std::string, std::vector<std::uint8_t>> files = {
      {"back.bmp", EncodeBmp24(p.Background)}, {"char.bmp", EncodeBmp24(p.Char)},
      {"kb.bmp", EncodeBmp24(p.UnitKB)},       {"mb.bmp", EncodeBmp24(p.UnitMB)},
      {"kbps.bmp", EncodeBmp24(p.UnitKbps)},   {"mbps.bmp", EncodeBmp24(p.UnitMbps)}};
  for (int d = 0; d < 3; ++d) files["bar" + std::to_string(d) + ".bmp"] = EncodeBmp24(p.Bars[d]);
  return files;
}

inline void WritePictures(const std::string& folder, int v) {
  for (const auto& [name, bytes] : PictureFiles(v)) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
}

// A complete skin of variant v in memory, its files named below root.
inline TSkinFiles MemorySkin(int v, const std::map<std::string, std::string>& override = {},
                             const std::set<std::string>& drop = {},
                             const std::string& root = "skin") {
  TSkinFiles files(root);
  for (auto& [name, bytes] : PictureFiles(v)) files.Put(name, std::move(bytes));
  files.Put("skin.ini", SkinIni(v, override, drop));
  return files;
}

// An RLE8 picture of any size in a few dozen bytes: its end-of-picture code
// leaves every pixel colour 0 (0x102030).
inline std::string RleBmp(std::int32_t w, std::int32_t h) {
  auto u16 = [](std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::string& s, std::uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
  };
  const std::string palette("\x30\x20\x10\0\0\0\0\0", 8);
  const std::string data("\0\1", 2);
  std::string bmp = "BM";
  u32(bmp, static_cast<std::uint32_t>(14 + 40 + palette.size() + data.size()));
  u32(bmp, 0);
  u32(bmp, static_cast<std::uint32_t>(14 + 40 + palette.size()));
  u32(bmp, 40);
  u32(bmp, static_cast<std::uint32_t>(w));
  u32(bmp, static_cast<std::uint32_t>(h));
  u16(bmp, 1);
  u16(bmp, 8);
  u32(bmp, 1);  // RLE8
  u32(bmp, static_cast<std::uint32_t>(data.size()));
  u32(bmp, 0);
  u32(bmp, 0);
  u32(bmp, 2);  // colours used
  u32(bmp, 0);
  return bmp + palette + data;
}

inline void WriteRleBmp(const std::string& path, std::int32_t w, std::int32_t h) {
  WriteText(path, RleBmp(w, h));
}

// A complete skin of variant v in folder.
inline void WriteSkin(const std::string& folder, int v,
                      const std::map<std::string, std::string>& override = {},
                      const std::set<std::string>& drop = {}) {
  WritePictures(folder, v);
  WriteText(folder + "/skin.ini", SkinIni(v, override, drop));
}

}  // namespace skintest
