#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/BmpReader.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "skin/Skin.h"
#include "skin/tests/SkinTestSupport.h"

using namespace skintest;

namespace {

bool operator==(const TSkinRect& a, const TSkinRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height;
}

std::string ErrorOf(TMeterSkin& skin, const std::string& folder) {
  try {
    skin.LoadSkin(folder);
  } catch (const EZDError& e) {
    return e.what();
  }
  return "";
}

std::string OpenError(const std::string& path) {
  return "ファイル " + path + " は開けません";
}

TSkinSection& Section(TMeterSkin& s, int d) {
  return d == 0 ? s.FSectionTotal : d == 1 ? s.FSectionIn : s.FSectionOut;
}
TBitmap& GraphOf(TMeterSkin& s, int d) {
  return d == 0 ? s.FGraphTotal : d == 1 ? s.FGraphIn : s.FGraphOut;
}
TBitmap& BarOf(TMeterSkin& s, int d) {
  return d == 0 ? s.FGraphBarTotal : d == 1 ? s.FGraphBarIn : s.FGraphBarOut;
}

class SkinLoaderTest : public ::testing::Test {
 protected:
  std::string Folder(const std::string& name) { return FTemp.Path() + "/" + name; }
  TTempDir FTemp;
};

TEST_F(SkinLoaderTest, LoadsEveryPictureSizeAndPosition) {
  const std::string folder = Folder("a");
  WriteSkin(folder, 1);
  TMeterSkin skin;
  std::vector<std::pair<int, int>> sizes;
  skin.OnSetClientSize = [&](int w, int h) { sizes.emplace_back(w, h); };
  skin.LoadSkin(folder);

  const TVariantPictures p = Pictures(1);
  EXPECT_EQ(skin.FSkinWidth, 41);
  EXPECT_EQ(skin.FSkinHeight, 17);
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{41, 17}}));
  EXPECT_EQ(skin.FBuffer.Width(), 41);
  EXPECT_EQ(skin.FBuffer.Height(), 17);
  EXPECT_EQ(skin.FBackground, p.Background);
  EXPECT_EQ(skin.FCharBitmap, p.Char);
  EXPECT_EQ(skin.FUnitKB, p.UnitKB);
  EXPECT_EQ(skin.FUnitMB, p.UnitMB);
  EXPECT_EQ(skin.FUnitKbps, p.UnitKbps);
  EXPECT_EQ(skin.FUnitMbps, p.UnitMbps);
  EXPECT_TRUE(skin.FCharRect == (TSkinRect{0, 0, 3, 4}));
  EXPECT_TRUE(skin.FUnitKBRect == (TSkinRect{0, 0, 5, 3}));

  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(kDirections[d]);
    const int n = 10 + d;
    const TSkinSection& s = Section(skin, d);
    EXPECT_EQ(BarOf(skin, d), p.Bars[d]);
    EXPECT_TRUE(s.Graph == (TSkinRect{2 + n, 1 + n, 5 + n, 4 + n}));
    EXPECT_TRUE(s.Usage == (TSkinRect{4 + n, 3 + n, 3, 4}));
    EXPECT_TRUE(s.Value == (TSkinRect{6 + n, 5 + n, 3, 4}));
    // Every badge position carries the KB badge's size, not its own.
    EXPECT_TRUE(s.UnitBadge == (TSkinRect{8 + n, 7 + n, 5, 3}));
    const TColor color = 0x102030 + n;
    const TBitmap& g = GraphOf(skin, d);
    EXPECT_EQ(g.PenColor, color);
    EXPECT_EQ(g.BrushColor, color);
    EXPECT_EQ(g, Solid(5 + n, 4 + n, ColorToPixel(color)));
  }
}

TEST_F(SkinLoaderTest, GlyphCellDropsTheRemainderOfElevenCells) {
  for (const auto& [stripWidth, cell] : {std::pair{100, 9}, {110, 10}, {10, 0}}) {
    const std::string folder = Folder("strip" + std::to_string(stripWidth));
    WriteSkin(folder, 0);
    WriteBmp(folder + "/char.bmp", Solid(stripWidth, 6, 0xFF123456u));
    TMeterSkin skin;
    skin.LoadSkin(folder);
    EXPECT_TRUE(skin.FCharRect == (TSkinRect{0, 0, cell, 6})) << stripWidth;
    EXPECT_EQ(skin.FSectionOut.Value.Width, cell);
  }
}

TEST_F(SkinLoaderTest, GraphColorIsAColourNumberWithRedLowest) {
  const std::pair<const char*, TPixel> cases[] = {
      {"0xFF", 0xFFFF0000u},     {"$FF", 0xFFFF0000u},      {"255", 0xFFFF0000u},
      {"0xFF0000", 0xFF0000FFu}, {"0X00FF00", 0xFF00FF00u}, {"junk", 0xFF000000u},
      {"12abc", 0xFF000000u},
  };
  for (const auto& [text, pixel] : cases) {
    SCOPED_TRACE(text);
    const std::string folder = Folder("color");
    WriteSkin(folder, 0, {{"Incoming.Graph_Color", text}});
    TMeterSkin skin;
    skin.LoadSkin(folder);
    EXPECT_EQ(ColorToPixel(skin.FGraphIn.PenColor), pixel);
    EXPECT_EQ(skin.FGraphIn.Pixel(0, 0), pixel);
  }
}

TEST_F(SkinLoaderTest, MissingIntegersReadAsZeroAndNegativePositionsStay) {
  const std::string folder = Folder("keys");
  WriteSkin(folder, 0, {{"Total.Pos_Unit_Left", "-7"}, {"Total.Pos_Char_Value_Top", "-3"}},
            {"Window.Width", "Window.Height", "Total.Pos_Char_Usage_Top",
             "Total.Pos_Char_Usage_Left", "Outgoing.Graph_Color"});
  TMeterSkin skin;
  std::pair<int, int> size{-1, -1};
  skin.OnSetClientSize = [&](int w, int h) { size = {w, h}; };
  skin.LoadSkin(folder);
  EXPECT_EQ(size, std::make_pair(0, 0));
  EXPECT_TRUE(skin.FBuffer.Empty());
  EXPECT_EQ(skin.FSectionTotal.Usage.Left, 0);
  EXPECT_EQ(skin.FSectionTotal.Usage.Top, 0);
  EXPECT_EQ(skin.FSectionTotal.UnitBadge.Left, -7);
  EXPECT_EQ(skin.FSectionTotal.Value.Top, -3);
  EXPECT_EQ(skin.FGraphOut.PenColor, 0u);
}

TEST_F(SkinLoaderTest, NegativeSizesCountAsZero) {
  const std::string folder = Folder("negative");
  WriteSkin(folder, 0,
            {{"Window.Width", "-5"},
             {"Window.Height", "-2147483648"},
             {"Total.Graph_Width", "-1"},
             {"Incoming.Graph_Height", "-100"}});
  TMeterSkin skin;
  skin.LoadSkin(folder);
  EXPECT_EQ(skin.FSkinWidth, 0);
  EXPECT_EQ(skin.FSkinHeight, 0);
  EXPECT_TRUE(skin.FBuffer.Empty());
  EXPECT_EQ(skin.FSectionTotal.Graph.Width, 0);
  EXPECT_EQ(skin.FGraphTotal.Width(), 0);
  EXPECT_EQ(skin.FSectionIn.Graph.Height, 0);
  EXPECT_EQ(skin.FGraphIn.Height(), 0);
}

TEST_F(SkinLoaderTest, SubFolderAndBackslashNamesLoad) {
  const std::string folder = Folder("sub");
  WriteSkin(
      folder, 0,
      {{"Window.BMP_Char", "glyphs\\digits\\char.bmp"}, {"Total.BMP_GraphBar", "bars/t.bmp"}});
  WriteBmp(folder + "/glyphs/digits/char.bmp", GlyphStrip(4, 5));
  WriteBmp(folder + "/bars/t.bmp", Bar(3));
  TMeterSkin skin;
  skin.LoadSkin(folder);
  EXPECT_EQ(skin.FCharBitmap, GlyphStrip(4, 5));
  EXPECT_EQ(skin.FGraphBarTotal, Bar(3));
}

TEST_F(SkinLoaderTest, NamesMadeOnWindowsMatchIgnoringCase) {
  const std::string folder = Folder("case");
  WritePictures(folder, 0);
  WriteBmp(folder + "/Glyphs/Char.BMP", GlyphStrip(4, 5));
  WriteText(folder + "/SKIN.INI", SkinIni(0, {{"Window.BMP_Background", "BACK.bmp"},
                                              {"Window.BMP_Char", "GLYPHS\\char.bmp"}}));
  TMeterSkin skin;
  skin.LoadSkin(folder);
  EXPECT_EQ(skin.FBackground, Pictures(0).Background);
  EXPECT_EQ(skin.FCharBitmap, GlyphStrip(4, 5));
  EXPECT_EQ(skin.FSkinWidth, 40);
}

TEST_F(SkinLoaderTest, ExactNameWinsOverOneDifferingInCase) {
  const std::string folder = Folder("exact");
  WriteSkin(folder, 0);
  WriteBmp(folder + "/BACK.bmp", Solid(3, 3, 0xFF0000FFu));
  TMeterSkin skin;
  skin.LoadSkin(folder);
  EXPECT_EQ(skin.FBackground, Pictures(0).Background);
}

TEST_F(SkinLoaderTest, ReloadingEmptiesTheGraphs) {
  const std::string folder = Folder("reload");
  WriteSkin(folder, 0);
  TMeterSkin skin;
  skin.LoadSkin(folder);
  TMeterSkin fresh = skin;
  for (int d = 0; d < 3; ++d) GraphOf(skin, d).SetPixel(0, 0, 0xFFFFFFFFu);
  skin.LoadSkin(folder);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(GraphOf(skin, d), GraphOf(fresh, d));
}

TEST_F(SkinLoaderTest, FrameBufferStorageStaysWhenTheSizeDoesNot) {
  const std::string folder = Folder("stay");
  WriteSkin(folder, 0);
  TMeterSkin skin;
  skin.LoadSkin(folder);
  const TPixel* pixels = skin.FBuffer.Pixels();
  skin.LoadSkin(folder);
  EXPECT_EQ(skin.FBuffer.Pixels(), pixels);
}

// The load goes through these stages in order; a failure at one leaves it
// and every later one as the previous skin had them.
enum TStage {
  kBackground,
  kSize,
  kChar,
  kUnitKB,
  kUnitMB,
  kUnitKbps,
  kUnitMbps,
  kTotal,
  kIn,
  kOut,
  kDone
};

// True when stage of `skin` holds what `ref` holds.
bool StageMatches(TMeterSkin& skin, TMeterSkin& ref, int stage) {
  switch (stage) {
    case kBackground:
      return skin.FBackground == ref.FBackground;
    case kSize:
      return skin.FSkinWidth == ref.FSkinWidth && skin.FSkinHeight == ref.FSkinHeight &&
             skin.FBuffer.Width() == ref.FBuffer.Width() &&
             skin.FBuffer.Height() == ref.FBuffer.Height();
    case kChar:
      return skin.FCharBitmap == ref.FCharBitmap && skin.FCharRect == ref.FCharRect;
    case kUnitKB:
      return skin.FUnitKB == ref.FUnitKB && skin.FUnitKBRect == ref.FUnitKBRect;
    case kUnitMB:
      return skin.FUnitMB == ref.FUnitMB;
    case kUnitKbps:
      return skin.FUnitKbps == ref.FUnitKbps;
    case kUnitMbps:
      return skin.FUnitMbps == ref.FUnitMbps;
    default: {
      const int d = stage - kTotal;
      const TSkinSection& a = Section(skin, d);
      const TSkinSection& b = Section(ref, d);
      return BarOf(skin, d) == BarOf(ref, d) && GraphOf(skin, d) == GraphOf(ref, d) &&
             GraphOf(skin, d).PenColor == GraphOf(ref, d).PenColor && a.Usage == b.Usage &&
             a.Value == b.Value && a.Graph == b.Graph && a.UnitBadge == b.UnitBadge;
    }
  }
}

struct TFailureCase {
  const char* Name;
  const char* Key;      // "Section.Key" to break
  const char* Value;    // its value in the new skin.ini, or nullptr to break the file it names
  int FailsAt;          // the first stage still the previous skin's
  const char* Message;  // "" for the file-open error of Path, else the message (%1: Path)
  const char* Path;     // relative to the new skin folder
};

class SkinLoaderFailureTest : public ::testing::TestWithParam<TFailureCase> {};

TEST_P(SkinLoaderFailureTest, KeepsWhatWasDoneAndThePreviousSkinAfter) {
  const TFailureCase& c = GetParam();
  TTempDir temp;
  const std::string oldFolder = temp.Path() + "/old";
  const std::string newFolder = temp.Path() + "/new";
  WriteSkin(oldFolder, 0);
  std::map<std::string, std::string> override;
  if (c.Value) override[c.Key] = c.Value;
  WriteSkin(newFolder, 1, override);
  if (!c.Value) {
    // Break the picture the key names: not a bitmap at all.
    WriteText(newFolder + "/" + c.Path, "not a bitmap");
  }

  TMeterSkin expectNew;
  WriteSkin(temp.Path() + "/ref", 1);
  expectNew.LoadSkin(temp.Path() + "/ref");

  TMeterSkin skin;
  int sizeCalls = 0;
  skin.OnSetClientSize = [&](int, int) { ++sizeCalls; };
  skin.LoadSkin(oldFolder);
  TMeterSkin expectOld = skin;

  const std::string message = ErrorOf(skin, newFolder);
  const std::string path = newFolder + "/" + c.Path;
  EXPECT_EQ(message, *c.Message ? FormatMessage(c.Message, {path}) : OpenError(path));
  EXPECT_EQ(sizeCalls, c.FailsAt > kSize ? 2 : 1);
  for (int stage = kBackground; stage < kDone; ++stage) {
    TMeterSkin& ref = stage < c.FailsAt ? expectNew : expectOld;
    EXPECT_TRUE(StageMatches(skin, ref, stage)) << "stage " << stage << " should be the "
                                                << (stage < c.FailsAt ? "new" : "old") << " skin's";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SkinLoaderFailureTest,
    ::testing::Values(
        TFailureCase{"BackgroundMissing", "Window.BMP_Background", "none.bmp", kBackground, "",
                     "none.bmp"},
        TFailureCase{"BackgroundNameEmpty", "Window.BMP_Background", "", kBackground, "", ""},
        TFailureCase{"BackgroundNotABitmap", "Window.BMP_Background", nullptr, kBackground,
                     kBitmapFileInvalidMessage, "back.bmp"},
        // Names that lead out of the skin folder (up to the root and beyond) fail
        // naming where they lead.
        TFailureCase{"BackgroundOutsideTheSkin", "Window.BMP_Background",
                     "../../../../../../../../../../../../../../../../etc/passwd", kBackground,
                     kBitmapFileInvalidMessage,
                     "../../../../../../../../../../../../../../../../etc/passwd"},
        TFailureCase{"BackgroundIsProcessMemory", "Window.BMP_Background",
                     "../../../../../../../../../../../../../../../../proc/self/mem", kBackground,
                     "", "../../../../../../../../../../../../../../../../proc/self/mem"},
        TFailureCase{"WidthTooLarge", "Window.Width", "5000", kSize,
                     "スキンの Width が大きすぎます: 5000", ""},
        TFailureCase{"HeightTooLarge", "Window.Height", "4097", kSize,
                     "スキンの Height が大きすぎます: 4097", ""},
        TFailureCase{"CharMissing", "Window.BMP_Char", "gone.bmp", kChar, "", "gone.bmp"},
        TFailureCase{"CharNotABitmap", "Window.BMP_Char", nullptr, kChar, kBitmapFileInvalidMessage,
                     "char.bmp"},
        TFailureCase{"UnitKBMissing", "Window.BMP_UnitKB", "gone.bmp", kUnitKB, "", "gone.bmp"},
        TFailureCase{"UnitMBNotABitmap", "Window.BMP_UnitMB", nullptr, kUnitMB,
                     kBitmapFileInvalidMessage, "mb.bmp"},
        TFailureCase{"UnitKbpsIsAFolder", "Window.BMP_UnitKbps", ".", kUnitKbps, "", "."},
        TFailureCase{"UnitMbpsMissing", "Window.BMP_UnitMbps", "gone.bmp", kUnitMbps, "",
                     "gone.bmp"},
        TFailureCase{"TotalBarMissing", "Total.BMP_GraphBar", "gone.bmp", kTotal, "", "gone.bmp"},
        TFailureCase{"IncomingBarNotABitmap", "Incoming.BMP_GraphBar", nullptr, kIn,
                     kBitmapFileInvalidMessage, "bar1.bmp"},
        TFailureCase{"OutgoingBarEmptyName", "Outgoing.BMP_GraphBar", "", kOut, "", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// A graph size that fails keeps the bar and colour already read for that
// direction, but not its rectangle or canvas.
TEST_F(SkinLoaderTest, GraphSizeTooLargeFailsAtThatDirection) {
  const std::string folder = Folder("graph");
  WriteSkin(Folder("old"), 0);
  WriteSkin(folder, 1, {{"Incoming.Graph_Height", "70000"}});
  TMeterSkin skin;
  skin.LoadSkin(Folder("old"));
  const TMeterSkin old = skin;
  EXPECT_EQ(ErrorOf(skin, folder), "スキンの Incoming の Graph_Height が大きすぎます: 70000");
  EXPECT_EQ(skin.FSectionTotal.Graph.Width, 15);
  EXPECT_EQ(skin.FGraphBarIn, Pictures(1).Bars[1]);
  EXPECT_EQ(skin.FGraphIn.PenColor, TColor{0x102030 + 11});
  EXPECT_TRUE(skin.FSectionIn.Graph == old.FSectionIn.Graph);
  EXPECT_EQ(skin.FGraphIn, old.FGraphIn);
  EXPECT_TRUE(skin.FSectionOut.Usage == old.FSectionOut.Usage);
}

// A skin of small files that asks for huge pictures fails at the picture or
// graph that goes beyond the skin's budget, naming it and its size, before
// anything is allocated for it; what came before is loaded.
struct TBudgetCase {
  const char* Name;
  std::map<std::string, std::string> Ini;
  std::int32_t Width, Height;  // of the RLE picture big.bmp
  const char* FailingFile;     // "" when a graph fails
  const char* Message;         // after "ファイル <path> " or whole for a graph
};

class SkinBudget : public SkinLoaderTest, public testing::WithParamInterface<TBudgetCase> {};

TEST_P(SkinBudget, FailsAtWhatGoesBeyondIt) {
  const TBudgetCase& c = GetParam();
  const std::string folder = Folder("hostile");
  WriteSkin(folder, 0, c.Ini);
  WriteRleBmp(folder + "/big.bmp", c.Width, c.Height);
  TMeterSkin skin;
  const std::string error = ErrorOf(skin, folder);
  if (*c.FailingFile != '\0')
    EXPECT_EQ(error, "ファイル " + folder + "/" + c.FailingFile + " " + c.Message);
  else
    EXPECT_EQ(error, c.Message);
}

const std::map<std::string, std::string> kNineTimes = {
    {"Window.BMP_Background", "big.bmp"}, {"Window.BMP_Char", "big.bmp"},
    {"Window.BMP_UnitKB", "big.bmp"},     {"Window.BMP_UnitMB", "big.bmp"},
    {"Window.BMP_UnitKbps", "big.bmp"},   {"Window.BMP_UnitMbps", "big.bmp"},
    {"Total.BMP_GraphBar", "big.bmp"},    {"Incoming.BMP_GraphBar", "big.bmp"},
    {"Outgoing.BMP_GraphBar", "big.bmp"}};

INSTANTIATE_TEST_SUITE_P(Cases, SkinBudget,
                         testing::Values(
                             // One file beyond what any one picture may be.
                             TBudgetCase{"OnePictureTooLarge",
                                         {{"Window.BMP_Background", "big.bmp"}},
                                         8192,
                                         8192,
                                         "big.bmp",
                                         "の画像が大きすぎます (8192 x 8192)"},
                             // 32 Mpixel: within the skin's budget, over a picture's own bound.
                             TBudgetCase{"OnePictureOverItsOwnBound",
                                         {{"Window.BMP_Background", "big.bmp"}},
                                         8192,
                                         4096,
                                         "big.bmp",
                                         "の画像が大きすぎます (8192 x 4096)"},
                             // The same file for all nine pictures: two fit in the budget, the
                             // third does not.
                             TBudgetCase{"NineTimesTheSameFile", kNineTimes, 4096, 4096, "big.bmp",
                                         "の画像が大きすぎます (4096 x 4096)"},
                             // Pictures and graphs share the budget: the last graph goes beyond.
                             TBudgetCase{"GraphsBeyondWhatIsLeft",
                                         {{"Window.BMP_Background", "big.bmp"},
                                          {"Total.Graph_Width", "4096"},
                                          {"Total.Graph_Height", "2048"},
                                          {"Incoming.Graph_Width", "4096"},
                                          {"Incoming.Graph_Height", "4096"}},
                                         4096,
                                         4096,
                                         "",
                                         "スキンの Incoming のグラフが大きすぎます: 4096 x 4096"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SkinLoaderTest, ASkinIniOverTheLimitFailsBeforeAnythingChanges) {
  const std::string folder = Folder("bigini");
  WriteSkin(Folder("old"), 0);
  WriteSkin(folder, 1);
  WriteText(folder + "/skin.ini", SkinIni(1) + std::string(kMaxIniFileBytes, '\n'));
  TMeterSkin skin;
  skin.LoadSkin(Folder("old"));
  const TMeterSkin old = skin;
  EXPECT_EQ(ErrorOf(skin, folder),
            "ファイル " + folder + "/skin.ini は大きすぎるため読み込めません");
  EXPECT_EQ(skin.FBackground, old.FBackground);
  EXPECT_EQ(skin.FSkinWidth, old.FSkinWidth);
}

TEST_F(SkinLoaderTest, LargestSideIsAccepted) {
  const std::string folder = Folder("largest");
  WriteSkin(folder, 0, {{"Total.Graph_Width", "4096"}, {"Total.Graph_Height", "1"}});
  TMeterSkin skin;
  skin.LoadSkin(folder);
  EXPECT_EQ(skin.FGraphTotal.Width(), 4096);
}

TEST_F(SkinLoaderTest, MissingSkinIniOrFolderFailsAtTheBackgroundAndChangesNothing) {
  WriteSkin(Folder("old"), 0);
  const std::string noIni = Folder("noini");
  WritePictures(noIni, 1);
  for (const std::string& folder : {noIni, Folder("does-not-exist")}) {
    TMeterSkin skin;
    skin.LoadSkin(Folder("old"));
    TMeterSkin old = skin;
    EXPECT_EQ(ErrorOf(skin, folder), OpenError(folder + "/"));
    for (int stage = kBackground; stage < kDone; ++stage)
      EXPECT_TRUE(StageMatches(skin, old, stage));
  }
}

TEST_F(SkinLoaderTest, MissingSectionFailsAtItsBarWithEarlierDirectionsLoaded) {
  const std::string folder = Folder("nosection");
  WriteSkin(folder, 0, {}, {"Incoming"});
  TMeterSkin skin;
  EXPECT_EQ(ErrorOf(skin, folder), OpenError(folder + "/"));
  EXPECT_EQ(skin.FGraphBarTotal, Pictures(0).Bars[0]);
  EXPECT_EQ(skin.FSectionTotal.Graph.Width, 5);
  EXPECT_TRUE(skin.FGraphBarIn.Empty());
  EXPECT_TRUE(skin.FSectionIn.Graph == (TSkinRect{0, 0, 0, 0}));
  EXPECT_TRUE(skin.FGraphOut.Empty());
}

}  // namespace
