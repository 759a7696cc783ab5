// LoadSkin: reads a skin folder into a TMeterSkin, step by step, so that a
// failure leaves the steps before it done and the rest as they were.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/BmpReader.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "skin/Skin.h"

namespace {

namespace fs = std::filesystem;

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The entry of dir that is name, or failing that the first (by name) that
// matches it ignoring ASCII case; empty when there is none.
std::string FindEntry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (fs::exists(dir / name, ec)) return name;
  std::string found;
  fs::directory_iterator it(dir, ec);
  if (ec) return found;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string entry = it->path().filename().string();
    if (EqualsIgnoringAsciiCase(entry, name) && (found.empty() || entry < found)) found = entry;
  }
  return found;
}

// Skins made on Windows name files with "\" between folders and in any case:
// a name that does not exist as written is looked up component by component,
// ignoring ASCII case. Returns the path as written when nothing matches, so
// the error names what the skin asked for.
std::string ResolveSkinFile(const std::string& folder, const std::string& name) {
  const std::string written = folder + "/" + name;
  std::error_code ec;
  if (name.empty() || fs::exists(written, ec)) return written;

  fs::path resolved(folder);
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string part = name.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == "." || part == "..") {
      if (!part.empty()) resolved /= part;
      continue;
    }
    const std::string entry = FindEntry(resolved, part);
    if (entry.empty()) return written;
    resolved /= entry;
  }
  return resolved.string();
}

class TSkinReader {
 public:
  explicit TSkinReader(const std::string& folder) : FFolder(folder) {
    const std::string path = ResolveSkinFile(FFolder, "skin.ini");
    TIniRead read = TIniRead::Read;
    FIni = TIniFile::Open(path, &read);
    if (read == TIniRead::TooLarge) throw EZDError(kIniTooLargeMessage, {path});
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
    const std::string path = ResolveSkinFile(FFolder, name);
    // An empty name or a folder is a file that cannot be opened, whatever
    // the stream would make of a directory.
    std::error_code ec;
    if (name.empty() || !fs::is_regular_file(path, ec)) throw FileOpenError(path);
    // Each picture has a bound of its own within what is left of the skin's.
    LoadBitmapFromFile(image, path, std::min(FBudget, kMaxBmpPixels));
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
  std::string FFolder;
  TIniFile FIni;
  // What is left of kMaxSkinPixels for this load.
  mutable std::int64_t FBudget = kMaxSkinPixels;
};

void LoadDirection(const TSkinReader& reader, std::string_view section, TBitmap& bar,
                   TBitmap& graph, TSkinSection& layout, const TSkinRect& charRect,
                   const TSkinRect& unitKBRect) {
  reader.Picture(bar, section, "BMP_GraphBar");

  const auto color = static_cast<TColor>(reader.Integer(section, "Graph_Color"));
  graph.PenColor = color;
  graph.BrushColor = graph.PenColor;

  // Read all four before taking any, so a size that fails leaves the
  // rectangle as it was.
  const std::int32_t top = reader.Integer(section, "Graph_Top");
  const std::int32_t left = reader.Integer(section, "Graph_Left");
  const std::int32_t width = reader.Size(section, "Graph_Width");
  const std::int32_t height = reader.Size(section, "Graph_Height");
  reader.Canvas(section, width, height);
  layout.Graph = TSkinRect{left, top, width, height};

  graph.SetSize(width, height);
  graph.FillRect(0, 0, width, height);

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

void TMeterSkin::LoadSkin(const std::string& folder) {
  // The reader is a local: it is released however the load ends.
  const TSkinReader reader(folder);

  reader.Picture(FBackground, "Window", "BMP_Background");

  const std::int32_t width = reader.Size("Window", "Width");
  const std::int32_t height = reader.Size("Window", "Height");
  FSkinWidth = width;
  FSkinHeight = height;

  if (OnSetClientSize) OnSetClientSize(FSkinWidth, FSkinHeight);

  FBuffer.SetSize(FSkinWidth, FSkinHeight);

  reader.Picture(FCharBitmap, "Window", "BMP_Char");
  FCharRect.Height = FCharBitmap.Height();
  FCharRect.Width = FCharBitmap.Width() / 11;

  reader.Picture(FUnitKB, "Window", "BMP_UnitKB");
  FUnitKBRect.Width = FUnitKB.Width();
  FUnitKBRect.Height = FUnitKB.Height();

  reader.Picture(FUnitMB, "Window", "BMP_UnitMB");
  reader.Picture(FUnitKbps, "Window", "BMP_UnitKbps");
  reader.Picture(FUnitMbps, "Window", "BMP_UnitMbps");

  LoadDirection(reader, "Total", FGraphBarTotal, FGraphTotal, FSectionTotal, FCharRect,
                FUnitKBRect);
  LoadDirection(reader, "Incoming", FGraphBarIn, FGraphIn, FSectionIn, FCharRect, FUnitKBRect);
  LoadDirection(reader, "Outgoing", FGraphBarOut, FGraphOut, FSectionOut, FCharRect, FUnitKBRect);
}
