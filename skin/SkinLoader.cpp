// SPDX-License-Identifier: MIT
// LoadSkin: reads a skin into a TMeterSkin, step by step, so that a failure
// leaves the steps before it done and the rest as they were.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/BmpReader.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "skin/Skin.h"

namespace {

class TSkinReader {
 public:
  explicit TSkinReader(const TSkinSource& source) : FSource(source) {
    // One byte past the limit tells a file that is too large. An absent or
    // unreadable skin.ini reads as empty: its pictures then fail by name.
    std::vector<std::uint8_t> bytes;
    if (FSource.Read("skin.ini", kMaxIniFileBytes + 1, bytes)) {
      if (bytes.size() > kMaxIniFileBytes)
        throw EZDError(kIniTooLargeMessage, {FSource.PathOf("skin.ini")});
      FIni = TIniFile::FromText(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
  }

  std::int32_t Integer(std::string_view section, std::string_view key) const {
    return FIni.ReadInteger(section, key, 0);
  }

  // A size key: negative reads as 0; beyond kMaxSkinSide the load fails.
  std::int32_t Size(std::string_view section, std::string_view key) const {
    const std::int32_t value = Integer(section, key);
    if (value > kMaxSkinSide) {
      const std::string number = std::to_string(value);
      if (section == "Window")
        throw EZDError(ZD_TRANSLATE_NOOP("EZDError", "スキンの %1 が大きすぎます: %2"),
                       {std::string(key), number});
      throw EZDError(ZD_TRANSLATE_NOOP("EZDError", "スキンの %1 の %2 が大きすぎます: %3"),
                     {std::string(section), std::string(key), number});
    }
    return std::max(value, 0);
  }

  // Loads the picture named under key into image; on failure image is left
  // as it was.
  void Picture(TBitmap& image, std::string_view section, std::string_view key) const {
    std::string name = FIni.ReadString(section, key, "");
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string path = FSource.PathOf(name);
    // Each picture has a bound of its own within what is left of the skin's.
    const std::int64_t budget = std::min(FBudget, kMaxBmpPixels);
    // An empty name or a folder is a file that cannot be opened. The header
    // first: no more of a file is read than it says the picture takes.
    if (name.empty() || !FSource.Read(name, kBmpHeadBytes, FBytes)) throw FileOpenError(path);
    const std::uint64_t bytes = BmpFileBytes(FBytes, path, budget);
    if (bytes > FBytes.size() && !FSource.Read(name, static_cast<std::size_t>(bytes), FBytes))
      throw FileOpenError(path);
    image = DecodeBmpFile(FBytes, path, budget);
    FBudget -= static_cast<std::int64_t>(image.Width()) * image.Height();
  }

  // Takes a graph canvas of width x height out of the budget, or fails
  // naming the section before anything is allocated.
  void Canvas(std::string_view section, std::int32_t width, std::int32_t height) const {
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    if (pixels > FBudget) {
      throw EZDError(ZD_TRANSLATE_NOOP("EZDError", "スキンの %1 のグラフが大きすぎます: %2 x %3"),
                     {std::string(section), std::to_string(width), std::to_string(height)});
    }
    FBudget -= pixels;
  }

 private:
  const TSkinSource& FSource;
  TIniFile FIni;
  // What is left of kMaxSkinPixels for this load.
  mutable std::int64_t FBudget = kMaxSkinPixels;
  // The file being decoded, kept between pictures.
  mutable std::vector<std::uint8_t> FBytes;
};

void LoadDirection(const TSkinReader& reader, std::string_view section, TBitmap& bar,
                   TSkinSection& layout, const TSkinRect& charRect, const TSkinRect& unitKBRect,
                   const std::function<void()>& graphRead) {
  reader.Picture(bar, section, "BMP_GraphBar");

  layout.GraphColor = static_cast<TColor>(reader.Integer(section, "Graph_Color"));

  // Read all four before taking any, so a size that fails leaves the
  // rectangle as it was.
  const std::int32_t top = reader.Integer(section, "Graph_Top");
  const std::int32_t left = reader.Integer(section, "Graph_Left");
  const std::int32_t width = reader.Size(section, "Graph_Width");
  const std::int32_t height = reader.Size(section, "Graph_Height");
  reader.Canvas(section, width, height);
  layout.Graph = TSkinRect{left, top, width, height};
  if (graphRead) graphRead();

  layout.Usage = charRect;
  layout.Usage.Top = reader.Integer(section, "Pos_Char_Usage_Top");
  layout.Usage.Left = reader.Integer(section, "Pos_Char_Usage_Left");
  layout.Value = charRect;
  layout.Value.Top = reader.Integer(section, "Pos_Char_Value_Top");
  layout.Value.Left = reader.Integer(section, "Pos_Char_Value_Left");
  layout.UnitBadge = unitKBRect;
  layout.UnitBadge.Top = reader.Integer(section, "Pos_Unit_Top");
  layout.UnitBadge.Left = reader.Integer(section, "Pos_Unit_Left");
}

}  // namespace

void LoadSkin(TMeterSkin& skin, const TSkinSource& source, const TSkinLoadSteps& steps) {
  // The reader is a local: it is released however the load ends.
  const TSkinReader reader(source);

  reader.Picture(skin.FBackground, "Window", "BMP_Background");

  const std::int32_t width = reader.Size("Window", "Width");
  const std::int32_t height = reader.Size("Window", "Height");
  skin.FSkinWidth = width;
  skin.FSkinHeight = height;
  if (steps.SizeRead) steps.SizeRead(width, height);

  reader.Picture(skin.FCharBitmap, "Window", "BMP_Char");
  skin.FCharRect.Height = skin.FCharBitmap.Height();
  skin.FCharRect.Width = skin.FCharBitmap.Width() / 11;

  reader.Picture(skin.FUnitKB, "Window", "BMP_UnitKB");
  skin.FUnitKBRect.Width = skin.FUnitKB.Width();
  skin.FUnitKBRect.Height = skin.FUnitKB.Height();

  reader.Picture(skin.FUnitMB, "Window", "BMP_UnitMB");
  reader.Picture(skin.FUnitKbps, "Window", "BMP_UnitKbps");
  reader.Picture(skin.FUnitMbps, "Window", "BMP_UnitMbps");

  const struct {
    const char* Section;
    TBitmap& Bar;
    TSkinSection& Layout;
  } directions[] = {{"Total", skin.FGraphBarTotal, skin.FSectionTotal},
                    {"Incoming", skin.FGraphBarIn, skin.FSectionIn},
                    {"Outgoing", skin.FGraphBarOut, skin.FSectionOut}};
  for (int d = 0; d < 3; ++d) {
    const auto& dir = directions[d];
    LoadDirection(reader, dir.Section, dir.Bar, dir.Layout, skin.FCharRect, skin.FUnitKBRect,
                  [&steps, d] {
                    if (steps.GraphRead) steps.GraphRead(d);
                  });
  }
}
