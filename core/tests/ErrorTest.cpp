// SPDX-License-Identifier: MIT
#include "core/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how numbered places in a message text are filled, and that EZDError keeps the unfilled
// text and its arguments beside the filled one. Each table row runs as a test of its own and
// compares the whole result; its Name becomes part of the test's name, so it must be unique and
// hold only letters, digits or underscores.
struct TFormatCase {
  const char* Name;
  const char* Text;
  std::vector<std::string> Args;
  const char* Expected;
};

class FormatMessageCase : public testing::TestWithParam<TFormatCase> {};

TEST_P(FormatMessageCase, FillsThePlaces) {
  const TFormatCase& c = GetParam();
  EXPECT_EQ(FormatMessage(c.Text, c.Args), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatMessageCase,
    testing::Values(
        TFormatCase{
            "Path", "ファイル %1 は開けません", {"/tmp/a.bmp"}, "ファイル /tmp/a.bmp は開けません"},
        TFormatCase{"Order", "%2 の %1", {"Width", "Incoming"}, "Incoming の Width"},
        // An argument that holds a place of its own is not filled again.
        TFormatCase{"ArgumentWithPlace", "%1: %2", {"/tmp/%2", "x"}, "/tmp/%2: x"},
        TFormatCase{"MissingArgumentStays", "%1 %3", {"a"}, "a %3"},
        TFormatCase{"NotAPlace", "100% %0 %", {"a"}, "100% %0 %"},
        TFormatCase{"NoArguments", "情報の取得に失敗しました", {}, "情報の取得に失敗しました"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EZDError, CarriesItsIdAndArgumentsAndShowsTheFilledText) {
  // The id keeps its places unfilled while what() shows them filled, so both forms can be read
  // from one error.
  const EZDError e("スキンの %1 の %2 が大きすぎます: %3", {"Total", "Width", "5000"});
  EXPECT_STREQ(e.what(), "スキンの Total の Width が大きすぎます: 5000");
  EXPECT_EQ(e.Id(), "スキンの %1 の %2 が大きすぎます: %3");
  EXPECT_EQ(e.Args(), (std::vector<std::string>{"Total", "Width", "5000"}));

  // A finished text is its own id.
  const EZDError plain(std::string("ファイル /x に書き込めません"));
  EXPECT_EQ(plain.Id(), "ファイル /x に書き込めません");
  EXPECT_TRUE(plain.Args().empty());
  // WithPath takes %1 and %s alike: both texts end up equal to the finished one.
  EXPECT_EQ(WithPath("ファイル %1 に書き込めません", "/x"), plain.what());
  EXPECT_EQ(WithPath("ファイル %s に書き込めません", "/x"), plain.what());
}

}  // namespace
