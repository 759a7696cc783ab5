// SPDX-License-Identifier: MIT
#include "tools/zindrel-frame/FrameTool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/BmpReader.h"
#include "skin/tests/SkinTestSupport.h"

using namespace skintest;

namespace {

// Runs the tool inside the test process on a skin written to a temporary directory, then loads the
// saved bitmap and compares single pixels. The fixture writes the skin before each test, Run
// passes a string as the input and collects the messages, and Written reads back what the run
// saved. FErr is emptied at each run, so a check on it sees the latest run alone.
class FrameToolTest : public ::testing::Test {
 protected:
  FrameToolTest() { WriteSkin(Skin(), 0); }
  std::string Skin() const { return FTemp.Path() + "/skin"; }
  std::string Out() const { return FTemp.Path() + "/out.bmp"; }

  int Run(std::vector<std::string> args, const std::string& input) {
    std::istringstream in(input);
    FErr.str("");
    return RunFrameTool(args, in, FErr);
  }

  TBitmap Written() const {
    TBitmap b;
    LoadBitmapFromFile(b, Out());
    return b;
  }

  // Members are constructed before the constructor's body runs, so the path is ready when
  // WriteSkin asks for it.
  TTempDir FTemp;
  std::ostringstream FErr;
};

// Variant 0 draws Outgoing last: its badge at (10, 9) and its 7 x 6 graph at
// (4, 3) are not covered by anything.
constexpr int kBadgeX = 10, kBadgeY = 9, kGraphRight = 4 + 7 - 1, kGraphTop = 3;

TEST_F(FrameToolTest, ComposesEveryLineAndWritesTheLastFrame) {
  // The first sample is outgoing traffic at 10000 hundredths, or 100 percent, and 12500000 bytes
  // per second, or 100 Mbit/s. The blank line must not scroll the graph: drawn as a sample, it
  // would push the full column one further left than the check below expects.
  ASSERT_EQ(Run({Skin(), Out()}, "0 0 0 0 10000 12500000\n\n0 0 0 0 0 0\n"), 0) << FErr.str();
  const TBitmap frame = Written();
  EXPECT_EQ(frame.Width(), 40);
  EXPECT_EQ(frame.Height(), 16);
  // The graph scrolled: the full sample is one column left of the empty one.
  EXPECT_EQ(frame.Pixel(kGraphRight - 1, kGraphTop), BarPixel(0));
  EXPECT_EQ(frame.Pixel(kGraphRight, kGraphTop), ColorToPixel(0x102030 + 2));
  // The badge follows the last sample, whose rate is zero; the full rate gives the Mbps badge in
  // the next test.
  EXPECT_EQ(frame.Pixel(kBadgeX, kBadgeY), Pictures(0).UnitKbps.Pixel(0, 0));
}

TEST_F(FrameToolTest, OptionsChooseUnitsAndGraphStyle) {
  const struct {
    std::vector<std::string> Options;
    TPixel Badge, Column;
  } cases[] = {
      {{}, Pictures(0).UnitMbps.Pixel(0, 0), BarPixel(0)},
      {{"--bytes"}, Pictures(0).UnitKB.Pixel(0, 0), BarPixel(0)},
      {{"--graph", "2", "--bytes"}, Pictures(0).UnitKB.Pixel(0, 0), ColorToPixel(0x102032)},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{Skin(), Out()};
    // The options follow both paths here, which works because the parser accepts them in any
    // position.
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    ASSERT_EQ(Run(args, "0 0 0 0 10000 12500000\n"), 0) << FErr.str();
    const TBitmap frame = Written();
    EXPECT_EQ(frame.Pixel(kBadgeX, kBadgeY), c.Badge);
    EXPECT_EQ(frame.Pixel(kGraphRight, kGraphTop), c.Column);
  }
}

TEST_F(FrameToolTest, BadArgumentsPrintUsage) {
  // "256" is the first number too large for the graph type. "-1" is taken as the value of --graph,
  // not as an option, and fails because from_chars accepts no minus sign for an unsigned type.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {Skin()},
      {Skin(), Out(), "extra"},
      {Skin(), Out(), "--graph"},
      {Skin(), Out(), "--graph", "256"},
      {Skin(), Out(), "--graph", "-1"},
      {Skin(), Out(), "--bits"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args, ""), 2) << args.size();
    EXPECT_EQ(FErr.str().rfind("usage: zindrel-frame", 0), 0u);
  }
}

TEST_F(FrameToolTest, MalformedLinesNameTheirNumber) {
  // The third case shows that blank lines count towards the number; the fourth has six fields, but
  // the last overflows 64 bits.
  const std::pair<const char*, const char*> cases[] = {
      {"1 2 3 4 5 6\n1 2 3 4 5\n", "line 2:"}, {"1 2 3 4 5 6 7\n", "line 1:"},
      {"\n\n1 2 3 x 5 6\n", "line 3:"},        {"1 2 3 4 5 99999999999999999999\n", "line 1:"},
      {"1 2 3 4 5 6.5\n", "line 1:"},
  };
  for (const auto& [input, where] : cases) {
    EXPECT_EQ(Run({Skin(), Out()}, input), 2) << input;
    EXPECT_NE(FErr.str().find(where), std::string::npos) << FErr.str();
  }
}

TEST_F(FrameToolTest, LoaderAndWriterFailuresExitOne) {
  EXPECT_EQ(Run({FTemp.Path() + "/none", Out()}, "0 0 0 0 0 0\n"), 1);
  EXPECT_EQ(FErr.str(), "ファイル " + FTemp.Path() + "/none/ は開けません\n");
  // The skin loads this time, so the status comes from saving into a directory that does not
  // exist.
  EXPECT_EQ(Run({Skin(), FTemp.Path() + "/no/such/dir/out.bmp"}, "0 0 0 0 0 0\n"), 1);
  EXPECT_NE(FErr.str().find("no/such/dir/out.bmp"), std::string::npos);
}

}  // namespace
