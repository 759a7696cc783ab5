// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/BmpReader.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "render/MeterFrame.h"
#include "skin/Skin.h"
#include "skin/SkinSource.h"
#include "skin/tests/SkinTestSupport.h"

using namespace skintest;

namespace {

// Argument-dependent lookup from inside gtest does not reach this unnamed namespace, so the tests
// compare rectangles with EXPECT_TRUE(a == b) instead of EXPECT_EQ.
bool operator==(const TSkinRect& a, const TSkinRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height;
}

// A loaded skin and the frame fitted to it, as the meter holds them, and the
// window sizes the loads told.
struct TMeter {
  TMeterSkin Skin;
  TMeterFrame Frame;
  // Grows by one entry for each call of the callback and is not cleared between loads, so its
  // length tells whether a second load got as far as reporting its size.
  std::vector<std::pair<int, int>> Sizes;

  void Load(const TSkinSource& source) {
    // Skin and Frame go in as the last load left them, so loading twice into one TMeter tests the
    // change from one skin to the next.
    LoadMeterSkin(Skin, Frame, source, [this](int w, int h) { Sizes.emplace_back(w, h); });
  }
  const TSkinSection& Section(int d) const { return Skin.Section(d); }
  const TBitmap& Bar(int d) const { return Skin.Bar(d); }
  const TBitmap& Graph(int d) const { return Frame.Graph(d); }
};

// The message of a failed load, or an empty string when it succeeds. Only EZDError is caught: an
// exception of another type leaves the helper and fails the test.
std::string ErrorOf(TMeter& meter, const TSkinSource& source) {
  try {
    meter.Load(source);
  } catch (const EZDError& e) {
    return e.what();
  }
  return "";
}

std::string OpenError(const std::string& path) {
  return "ファイル " + path + " は開けません";
}

// Tests of what only a skin folder on disk does (names in any case, sub
// folders, names that lead out of the skin) write their skins to a folder.
class SkinLoaderTest : public ::testing::Test {
 protected:
  // Only joins the path and creates nothing, which lets a test name a folder that does not exist.
  // Each test gets its own FTemp, removed with the fixture.
  std::string Folder(const std::string& name) { return FTemp.Path() + "/" + name; }
  TTempDir FTemp;
};

TEST(SkinLoader, LoadsEveryPictureSizeAndPosition) {
  TMeter m;
  m.Load(MemorySkin(1));

  const TVariantPictures p = Pictures(1);
  EXPECT_EQ(m.Skin.FSkinWidth, 41);
  EXPECT_EQ(m.Skin.FSkinHeight, 17);
  EXPECT_EQ(m.Sizes, (std::vector<std::pair<int, int>>{{41, 17}}));
  EXPECT_EQ(m.Frame.FBuffer.Width(), 41);
  EXPECT_EQ(m.Frame.FBuffer.Height(), 17);
  EXPECT_EQ(m.Skin.FBackground, p.Background);
  EXPECT_EQ(m.Skin.FCharBitmap, p.Char);
  EXPECT_EQ(m.Skin.FUnitKB, p.UnitKB);
  EXPECT_EQ(m.Skin.FUnitMB, p.UnitMB);
  EXPECT_EQ(m.Skin.FUnitKbps, p.UnitKbps);
  EXPECT_EQ(m.Skin.FUnitMbps, p.UnitMbps);
  // Variant 1 has a strip of eleven cells, 33 pixels wide and 4 high, so one cell is 3 x 4. No key
  // in skin.ini gives this size.
  EXPECT_TRUE(m.Skin.FCharRect == (TSkinRect{0, 0, 3, 4}));
  EXPECT_TRUE(m.Skin.FUnitKBRect == (TSkinRect{0, 0, 5, 3}));

  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(kDirections[d]);
    // SkinIni counts from 10 * variant + direction. For Incoming n is 11, so its graph is expected
    // at left 13, top 12, with width 16 and height 15.
    const int n = 10 + d;
    const TSkinSection& s = m.Section(d);
    EXPECT_EQ(m.Bar(d), p.Bars[d]);
    EXPECT_TRUE(s.Graph == (TSkinRect{2 + n, 1 + n, 5 + n, 4 + n}));
    // The ini file gives only the left and top of the digits; width and height come from the glyph
    // cell, so the strip has to be read before the directions.
    EXPECT_TRUE(s.Usage == (TSkinRect{4 + n, 3 + n, 3, 4}));
    EXPECT_TRUE(s.Value == (TSkinRect{6 + n, 5 + n, 3, 4}));
    // Every badge position carries the KB badge's size, not its own.
    EXPECT_TRUE(s.UnitBadge == (TSkinRect{8 + n, 7 + n, 5, 3}));
    const TColor color = 0x102030 + n;
    EXPECT_EQ(s.GraphColor, color);
    // The frame's graph is the rectangle's size, all in the graph colour.
    const TBitmap& g = m.Graph(d);
    EXPECT_EQ(g.PenColor, color);
    EXPECT_EQ(g.BrushColor, color);
    EXPECT_EQ(g, Solid(5 + n, 4 + n, ColorToPixel(color)));
  }
}

TEST(SkinLoader, GlyphCellDropsTheRemainderOfElevenCells) {
  // 100 / 11 leaves a cell of 9 and one unused column, and 110 divides evenly into 10. A strip of
  // 10 is narrower than eleven cells: the cell width becomes 0 and the load still succeeds.
  for (const auto& [stripWidth, cell] : {std::pair{100, 9}, {110, 10}, {10, 0}}) {
    TSkinFiles files = MemorySkin(0);
    files.Put("char.bmp", EncodeBmp24(Solid(stripWidth, 6, 0xFF123456u)));
    TMeter m;
    m.Load(files);
    EXPECT_TRUE(m.Skin.FCharRect == (TSkinRect{0, 0, cell, 6})) << stripWidth;
    EXPECT_EQ(m.Skin.FSectionOut.Value.Width, cell);
  }
}

TEST(SkinLoader, GraphColorIsAColourNumberWithRedLowest) {
  // The lowest byte is red, while a pixel holds red above green and blue, so 0xFF becomes
  // 0xFFFF0000 and 0xFF0000 becomes 0xFF0000FF. Text that is not a number as a whole reads as 0,
  // which is black: "12abc" does not count as 12.
  const std::pair<const char*, TPixel> cases[] = {
      {"0xFF", 0xFFFF0000u},     {"$FF", 0xFFFF0000u},      {"255", 0xFFFF0000u},
      {"0xFF0000", 0xFF0000FFu}, {"0X00FF00", 0xFF00FF00u}, {"junk", 0xFF000000u},
      {"12abc", 0xFF000000u},
  };
  for (const auto& [text, pixel] : cases) {
    SCOPED_TRACE(text);
    TMeter m;
    m.Load(MemorySkin(0, {{"Incoming.Graph_Color", text}}));
    EXPECT_EQ(ColorToPixel(m.Skin.FSectionIn.GraphColor), pixel);
    // The frame's graph is checked too, since it is filled from the colour during the load and
    // could differ from the value kept in the section.
    EXPECT_EQ(m.Frame.FGraphIn.Pixel(0, 0), pixel);
  }
}

TEST(SkinLoader, MissingIntegersReadAsZeroAndNegativePositionsStay) {
  TMeter m;
  m.Load(MemorySkin(0, {{"Total.Pos_Unit_Left", "-7"}, {"Total.Pos_Char_Value_Top", "-3"}},
                    {"Window.Width", "Window.Height", "Total.Pos_Char_Usage_Top",
                     "Total.Pos_Char_Usage_Left", "Outgoing.Graph_Color"}));
  // A skin without a window size is not an error: the callback still runs, with 0 x 0, and the
  // frame buffer stays empty.
  EXPECT_EQ(m.Sizes, (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_TRUE(m.Frame.FBuffer.Empty());
  EXPECT_EQ(m.Skin.FSectionTotal.Usage.Left, 0);
  EXPECT_EQ(m.Skin.FSectionTotal.Usage.Top, 0);
  // Positions are taken with their sign, unlike sizes, so a badge may start left of the window.
  EXPECT_EQ(m.Skin.FSectionTotal.UnitBadge.Left, -7);
  EXPECT_EQ(m.Skin.FSectionTotal.Value.Top, -3);
  EXPECT_EQ(m.Skin.FSectionOut.GraphColor, 0u);
}

TEST(SkinLoader, NegativeSizesCountAsZero) {
  TMeter m;
  // The height is the lowest 32-bit integer, whose negation does not fit in 32 bits. Total breaks
  // only its width and Incoming only its height, so each side has to be brought to zero by itself.
  m.Load(MemorySkin(0, {{"Window.Width", "-5"},
                        {"Window.Height", "-2147483648"},
                        {"Total.Graph_Width", "-1"},
                        {"Incoming.Graph_Height", "-100"}}));
  EXPECT_EQ(m.Skin.FSkinWidth, 0);
  EXPECT_EQ(m.Skin.FSkinHeight, 0);
  EXPECT_TRUE(m.Frame.FBuffer.Empty());
  EXPECT_EQ(m.Skin.FSectionTotal.Graph.Width, 0);
  EXPECT_EQ(m.Frame.FGraphTotal.Width(), 0);
  EXPECT_EQ(m.Skin.FSectionIn.Graph.Height, 0);
  EXPECT_EQ(m.Frame.FGraphIn.Height(), 0);
}

TEST_F(SkinLoaderTest, SubFolderAndBackslashNamesLoad) {
  const std::string folder = Folder("sub");
  WriteSkin(
      folder, 0,
      {{"Window.BMP_Char", "glyphs\\digits\\char.bmp"}, {"Total.BMP_GraphBar", "bars/t.bmp"}});
  // WriteSkin has already put a char.bmp with 2 x 3 cells in the skin's top folder. This one has 4
  // x 5 cells, so a loader that lost the folders from the name would be caught.
  WriteBmp(folder + "/glyphs/digits/char.bmp", GlyphStrip(4, 5));
  WriteBmp(folder + "/bars/t.bmp", Bar(3));
  TMeter m;
  m.Load(TSkinFolder(folder));
  EXPECT_EQ(m.Skin.FCharBitmap, GlyphStrip(4, 5));
  EXPECT_EQ(m.Skin.FGraphBarTotal, Bar(3));
}

TEST_F(SkinLoaderTest, NamesMadeOnWindowsMatchIgnoringCase) {
  const std::string folder = Folder("case");
  WritePictures(folder, 0);
  WriteBmp(folder + "/Glyphs/Char.BMP", GlyphStrip(4, 5));
  // Three lookups depend on case here: skin.ini itself, a file in the skin folder, and a path
  // whose folder and file both differ. The width of 40 checked at the end shows that SKIN.INI was
  // really read.
  WriteText(folder + "/SKIN.INI", SkinIni(0, {{"Window.BMP_Background", "BACK.bmp"},
                                              {"Window.BMP_Char", "GLYPHS\\char.bmp"}}));
  TMeter m;
  m.Load(TSkinFolder(folder));
  EXPECT_EQ(m.Skin.FBackground, Pictures(0).Background);
  EXPECT_EQ(m.Skin.FCharBitmap, GlyphStrip(4, 5));
  EXPECT_EQ(m.Skin.FSkinWidth, 40);
}

TEST_F(SkinLoaderTest, ExactNameWinsOverOneDifferingInCase) {
  const std::string folder = Folder("exact");
  WriteSkin(folder, 0);
  // "BACK.bmp" sorts before "back.bmp", so a lookup that ignored case from the start would pick
  // this blue picture. The test needs a file system that tells the two names apart.
  WriteBmp(folder + "/BACK.bmp", Solid(3, 3, 0xFF0000FFu));
  TMeter m;
  m.Load(TSkinFolder(folder));
  EXPECT_EQ(m.Skin.FBackground, Pictures(0).Background);
}

TEST(SkinLoader, ReloadingEmptiesTheGraphs) {
  const TSkinFiles files = MemorySkin(0);
  TMeter m;
  m.Load(files);
  // The copy is a snapshot and has to own its pixels; if it shared them with m, the white dots
  // painted next would show up in it as well.
  const TMeter fresh = m;
  for (int d = 0; d < 3; ++d) m.Frame.Graph(d).SetPixel(0, 0, 0xFFFFFFFFu);
  m.Load(files);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(m.Graph(d), fresh.Graph(d));
}

TEST(SkinLoader, FrameBufferStorageStaysWhenTheSizeDoesNot) {
  const TSkinFiles files = MemorySkin(0);
  TMeter m;
  m.Load(files);
  // The address is compared, not the content: loading a skin of the same size must reuse the
  // buffer, so a pointer to its pixels stays valid across the load.
  const TPixel* pixels = m.Frame.FBuffer.Pixels();
  m.Load(files);
  EXPECT_EQ(m.Frame.FBuffer.Pixels(), pixels);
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
  // The three directions have to stay next to each other and in the order of kDirections, because
  // StageMatches gets the direction by subtracting kTotal.
  kTotal,
  kIn,
  kOut,
  kDone
};

// True when stage of `m` holds what `ref` holds, in the skin and in the frame.
bool StageMatches(const TMeter& m, const TMeter& ref, int stage) {
  const TMeterSkin& skin = m.Skin;
  const TMeterSkin& r = ref.Skin;
  switch (stage) {
    case kBackground:
      return skin.FBackground == r.FBackground;
    case kSize:
      // The window size and the frame buffer belong to one stage: after a failure either both are
      // new or both are old.
      return skin.FSkinWidth == r.FSkinWidth && skin.FSkinHeight == r.FSkinHeight &&
             m.Frame.FBuffer.Width() == ref.Frame.FBuffer.Width() &&
             m.Frame.FBuffer.Height() == ref.Frame.FBuffer.Height();
    case kChar:
      return skin.FCharBitmap == r.FCharBitmap && skin.FCharRect == r.FCharRect;
    case kUnitKB:
      // This stage also covers the rectangle, whose size every direction's badge takes whatever
      // unit it shows.
      return skin.FUnitKB == r.FUnitKB && skin.FUnitKBRect == r.FUnitKBRect;
    case kUnitMB:
      return skin.FUnitMB == r.FUnitMB;
    case kUnitKbps:
      return skin.FUnitKbps == r.FUnitKbps;
    case kUnitMbps:
      return skin.FUnitMbps == r.FUnitMbps;
    default: {
      // kIn - kTotal is 1, the index of Incoming. kDone would give 3, which is no direction, so
      // callers stop their loops before it.
      const int d = stage - kTotal;
      const TSkinSection& a = m.Section(d);
      const TSkinSection& b = ref.Section(d);
      return m.Bar(d) == ref.Bar(d) && m.Graph(d) == ref.Graph(d) &&
             m.Graph(d).PenColor == ref.Graph(d).PenColor && a.GraphColor == b.GraphColor &&
             a.Usage == b.Usage && a.Value == b.Value && a.Graph == b.Graph &&
             a.UnitBadge == b.UnitBadge;
    }
  }
}

struct TFailureCase {
  const char* Name;
  const char* Key;      // "Section.Key" to break
  const char* Value;    // its value in the new skin.ini, or nullptr to break the file it names
  int FailsAt;          // the first stage still the previous skin's
  const char* Message;  // "" for the file-open error of Path, else the message (%1: Path)
  const char* Path;     // relative to the new skin
  bool OnDisk = false;  // names only a folder can resolve: the new skin is a folder
};

class SkinLoaderFailureTest : public SkinLoaderTest,
                              public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(SkinLoaderFailureTest, KeepsWhatWasDoneAndThePreviousSkinAfter) {
  const TFailureCase& c = GetParam();
  std::map<std::string, std::string> override;
  // The pointer is tested, not the text: an empty Value is a real override that leaves the key
  // without a name, and only nullptr asks for a broken file.
  if (c.Value) override[c.Key] = c.Value;
  TSkinFiles memory = MemorySkin(1, override, {}, "new");
  // Break the picture the key names: not a bitmap at all.
  if (!c.Value) memory.Put(c.Path, std::string_view("not a bitmap"));
  const std::string folder = Folder("new");
  if (c.OnDisk) WriteSkin(folder, 1, override);
  const TSkinFolder disk(folder);
  // The two sources have no common type of their own, so one side is cast to the base for the
  // conditional to compile. The result is a reference to disk or memory, and both outlive it.
  const TSkinSource& source = c.OnDisk ? static_cast<const TSkinSource&>(disk) : memory;

  // A full load of variant 1 supplies what the finished stages must hold, and the copy of m taken
  // before the failing load supplies the rest.
  TMeter expectNew;
  expectNew.Load(MemorySkin(1));
  TMeter m;
  m.Load(MemorySkin(0));
  const TMeter expectOld = m;

  const std::string message = ErrorOf(m, source);
  const std::string path = (c.OnDisk ? folder : "new") + "/" + c.Path;
  // An empty Message stands for the open error of the path. The size messages contain no %1, so
  // their cases leave Path empty.
  EXPECT_EQ(message, *c.Message ? FormatMessage(c.Message, {path}) : OpenError(path));
  // The first load reports one size. The second adds another only if it gets past kSize: a width
  // that is too large fails at kSize itself, so the count stays at 1.
  EXPECT_EQ(m.Sizes.size(), c.FailsAt > kSize ? 2u : 1u);
  // With FailsAt at kUnitMB, the background, size, glyph and KB stages must be the new skin's, and
  // everything from the MB badge to Outgoing the old one's.
  for (int stage = kBackground; stage < kDone; ++stage) {
    const TMeter& ref = stage < c.FailsAt ? expectNew : expectOld;
    EXPECT_TRUE(StageMatches(m, ref, stage)) << "stage " << stage << " should be the "
                                             << (stage < c.FailsAt ? "new" : "old") << " skin's";
  }
}

// An empty name ends in "new/", since PathOf still joins the root and the name. The folder case
// opens but is refused because it is not a regular file. On Linux /proc/self/mem does count as a
// regular file and fails only when read, which gives the same message as a failed open. Name
// becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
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
                     "../../../../../../../../../../../../../../../../etc/passwd", true},
        TFailureCase{"BackgroundIsProcessMemory", "Window.BMP_Background",
                     "../../../../../../../../../../../../../../../../proc/self/mem", kBackground,
                     "", "../../../../../../../../../../../../../../../../proc/self/mem", true},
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
        TFailureCase{"UnitKbpsIsAFolder", "Window.BMP_UnitKbps", ".", kUnitKbps, "", ".", true},
        TFailureCase{"UnitMbpsMissing", "Window.BMP_UnitMbps", "gone.bmp", kUnitMbps, "",
                     "gone.bmp"},
        TFailureCase{"TotalBarMissing", "Total.BMP_GraphBar", "gone.bmp", kTotal, "", "gone.bmp"},
        TFailureCase{"IncomingBarNotABitmap", "Incoming.BMP_GraphBar", nullptr, kIn,
                     kBitmapFileInvalidMessage, "bar1.bmp"},
        TFailureCase{"OutgoingBarEmptyName", "Outgoing.BMP_GraphBar", "", kOut, "", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// A graph size that fails keeps the bar and colour already read for that
// direction, but not its rectangle, nor the frame's graph.
TEST(SkinLoader, GraphSizeTooLargeFailsAtThatDirection) {
  TMeter m;
  m.Load(MemorySkin(0));
  const TMeter old = m;
  // Total is complete by the time Incoming fails, so its width is the new 5 + 10 = 15, while
  // Outgoing has not been reached and keeps its old positions.
  EXPECT_EQ(ErrorOf(m, MemorySkin(1, {{"Incoming.Graph_Height", "70000"}})),
            "スキンの Incoming の Graph_Height が大きすぎます: 70000");
  EXPECT_EQ(m.Skin.FSectionTotal.Graph.Width, 15);
  EXPECT_EQ(m.Skin.FGraphBarIn, Pictures(1).Bars[1]);
  EXPECT_EQ(m.Skin.FSectionIn.GraphColor, TColor{0x102030 + 11});
  EXPECT_TRUE(m.Skin.FSectionIn.Graph == old.Skin.FSectionIn.Graph);
  EXPECT_EQ(m.Frame.FGraphIn, old.Frame.FGraphIn);
  EXPECT_TRUE(m.Skin.FSectionOut.Usage == old.Skin.FSectionOut.Usage);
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

class SkinBudget : public testing::TestWithParam<TBudgetCase> {};

TEST_P(SkinBudget, FailsAtWhatGoesBeyondIt) {
  const TBudgetCase& c = GetParam();
  TSkinFiles files = MemorySkin(0, c.Ini, {}, "hostile");
  // The file is 64 bytes long whatever size its header claims, so the refusal has to come from the
  // claimed width and height and not from the length of the file.
  files.Put("big.bmp", RleBmp(c.Width, c.Height));
  TMeter m;
  const std::string error = ErrorOf(m, files);
  // A graph has no file behind it, so its message is compared whole, without the path in front.
  if (*c.FailingFile != '\0')
    EXPECT_EQ(error, "ファイル hostile/" + std::string(c.FailingFile) + " " + c.Message);
  else
    EXPECT_EQ(error, c.Message);
}

// Each picture is 16 Mpixel, so two make 32 and a third would make 48. Naming one file nine times
// shows that each use is counted, not each distinct file. The message gives only the file and
// size, so it does not tell which of the nine keys failed.
const std::map<std::string, std::string> kNineTimes = {
    {"Window.BMP_Background", "big.bmp"}, {"Window.BMP_Char", "big.bmp"},
    {"Window.BMP_UnitKB", "big.bmp"},     {"Window.BMP_UnitMB", "big.bmp"},
    {"Window.BMP_UnitKbps", "big.bmp"},   {"Window.BMP_UnitMbps", "big.bmp"},
    {"Total.BMP_GraphBar", "big.bmp"},    {"Incoming.BMP_GraphBar", "big.bmp"},
    {"Outgoing.BMP_GraphBar", "big.bmp"}};

// In the graph case the background takes 16 Mpixel and the Total graph 8. The Incoming graph asks
// for 16 more, about 40 in all, although it is no larger than the background that was accepted.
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

TEST(SkinLoader, ASkinIniOverTheLimitFailsBeforeAnythingChanges) {
  TSkinFiles files = MemorySkin(1, {}, {}, "bigini");
  // A valid skin.ini is padded with empty lines, so it is over the limit by its own length and
  // nothing but its size can make the load fail.
  files.Put("skin.ini", SkinIni(1) + std::string(kMaxIniFileBytes, '\n'));
  TMeter m;
  m.Load(MemorySkin(0));
  const TMeter old = m;
  EXPECT_EQ(ErrorOf(m, files), "ファイル bigini/skin.ini は大きすぎるため読み込めません");
  EXPECT_EQ(m.Skin.FBackground, old.Skin.FBackground);
  EXPECT_EQ(m.Skin.FSkinWidth, old.Skin.FSkinWidth);
}

TEST(SkinLoader, LargestSideIsAccepted) {
  TMeter m;
  // A height of 1 keeps the graph at 4096 pixels, so only the bound on a single side is tested and
  // the pixel budget plays no part.
  m.Load(MemorySkin(0, {{"Total.Graph_Width", "4096"}, {"Total.Graph_Height", "1"}}));
  EXPECT_EQ(m.Frame.FGraphTotal.Width(), 4096);
}

TEST_F(SkinLoaderTest, MissingSkinIniOrFolderFailsAtTheBackgroundAndChangesNothing) {
  TSkinFiles noIni = MemorySkin(1, {}, {}, "noini");
  noIni.Remove("skin.ini");
  const TSkinFolder noFolder(Folder("does-not-exist"));
  // With no skin.ini to read, the background has an empty name, and PathOf turns that into the
  // root followed by "/". That is why the expected message names a folder and not skin.ini.
  // Pointers let one array hold both kinds of source.
  const std::pair<const TSkinSource*, std::string> cases[] = {
      {&noIni, "noini/"}, {&noFolder, Folder("does-not-exist") + "/"}};
  for (const auto& [source, path] : cases) {
    TMeter m;
    m.Load(MemorySkin(0));
    const TMeter old = m;
    EXPECT_EQ(ErrorOf(m, *source), OpenError(path));
    for (int stage = kBackground; stage < kDone; ++stage) EXPECT_TRUE(StageMatches(m, old, stage));
  }
}

TEST(SkinLoader, MissingSectionFailsAtItsBarWithEarlierDirectionsLoaded) {
  TMeter m;
  EXPECT_EQ(ErrorOf(m, MemorySkin(0, {}, {"Incoming"}, "nosection")), OpenError("nosection/"));
  EXPECT_EQ(m.Skin.FGraphBarTotal, Pictures(0).Bars[0]);
  EXPECT_EQ(m.Skin.FSectionTotal.Graph.Width, 5);
  EXPECT_TRUE(m.Skin.FGraphBarIn.Empty());
  // The bar is the first thing read for a direction, so its failure leaves the Incoming rectangle
  // at zero and the Outgoing graph unmade.
  EXPECT_TRUE(m.Skin.FSectionIn.Graph == (TSkinRect{0, 0, 0, 0}));
  EXPECT_TRUE(m.Frame.FGraphOut.Empty());
}

}  // namespace
