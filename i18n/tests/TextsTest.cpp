// SPDX-License-Identifier: MIT
#include "i18n/Texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/Error.h"

namespace {

// Checks the lookup of texts, the wording of errors and the choice of language. The language in
// use is shared by the whole process, so the fixture puts Japanese back after each of its tests,
// which start in Japanese and switch partway. The DesktopLanguages cases work through the
// process's environment instead, while the ChooseTextLanguage test hands its lists over directly.
class Texts : public testing::Test {
 protected:
  void TearDown() override { UseTextLanguage(kTextJapanese); }
};

TEST_F(Texts, JapaneseIsTheSourceAndEnglishTheCatalogues) {
  const char* source = "インターフェース '%1' が見つかりません。";
  // Both sides are const char*, so this compares addresses: Japanese returns the very pointer
  // passed in.
  EXPECT_EQ(Text("TBarFeed", source), source);
  UseTextLanguage(kTextEnglish);
  EXPECT_STREQ(Text("TBarFeed", source), "Interface '%1' was not found.");
  EXPECT_EQ(Text("TBarFeed", source, {"eth0"}), "Interface 'eth0' was not found.");
  // An entry with an apostrophe and an ampersand-free multi-line text.
  EXPECT_STREQ(
      Text("EZDError",
           "通信量の履歴ファイル %1 を開けません: %2。\n通信量の履歴は記録されません。"),
      "Cannot open the traffic history file %1: %2.\nNo traffic history will be recorded.");
  // The same text in another context, or a text the catalogue lacks, stays.
  EXPECT_STREQ(Text("TCommandLine", source), source);
  EXPECT_STREQ(Text("TBarFeed", "ない"), "ない");
  // A code other than "en" selects Japanese; it does not keep the English set above.
  UseTextLanguage("fr");
  EXPECT_EQ(Text("TBarFeed", source), source);
}

TEST_F(Texts, ErrorsSpeakOneLanguageThroughout) {
  // Bit 1 of the mask flags the second argument as a message to translate; the path, bit 0, is
  // not. The "%2" inside the path must survive the filling in.
  const EZDError error("通信量の履歴ファイル %1 を読めません: %2。",
                       {"/h/%2.db", "ディスクがいっぱいです"}, 0b10);
  EXPECT_EQ(ErrorMessage(error),
            "通信量の履歴ファイル /h/%2.db を読めません: ディスクがいっぱいです。");
  UseTextLanguage(kTextEnglish);
  EXPECT_EQ(ErrorMessage(error),
            "Cannot read the traffic history file /h/%2.db: the disk is full.");
  EXPECT_EQ(ErrorMessage(std::runtime_error("plain")), "plain");
}

struct TEnvCase {
  const char* Name;
  // An empty optional means the variable is unset, which differs from "", set but empty.
  std::optional<const char*> Language, All, Messages, Lang;
  std::vector<std::string> Expected;
};

class DesktopLanguagesCase : public testing::TestWithParam<TEnvCase> {};

TEST_P(DesktopLanguagesCase, ReadsTheEnvironmentAsQtDoes) {
  const TEnvCase& c = GetParam();
  const std::pair<const char*, std::optional<const char*>> vars[] = {
      {"LANGUAGE", c.Language}, {"LC_ALL", c.All}, {"LC_MESSAGES", c.Messages}, {"LANG", c.Lang}};
  for (const auto& [name, value] : vars) {
    // Unsetting matters as much as setting: a value left by the previous case or the caller's
    // environment would change the result.
    if (value)
      ::setenv(name, *value, 1);
    else
      ::unsetenv(name);
  }
  EXPECT_EQ(DesktopLanguages(), c.Expected);
}

// "::ja:" splits into two empty names, "ja" and another empty one, so only "ja" remains. The
// lambda makes Name part of the test's name, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopLanguagesCase,
    testing::Values(
        TEnvCase{"LanguageListFirst", "fr:ja_JP:en", "C.UTF-8", {}, {}, {"fr", "ja_JP", "en"}},
        TEnvCase{
            "EmptyLanguageFallsToTheLocale", "", {}, "ja_JP.UTF-8", "en_US.UTF-8", {"ja_JP.UTF-8"}},
        TEnvCase{"AllBeforeMessages", {}, "en_GB.UTF-8", "ja_JP.UTF-8", {}, {"en_GB.UTF-8"}},
        TEnvCase{"LangLast", {}, {}, {}, "ja_JP.UTF-8", {"ja_JP.UTF-8"}},
        TEnvCase{"Nothing", {}, {}, {}, {}, {}},
        TEnvCase{"EmptyEntriesSkipped", "::ja:", {}, {}, {}, {"ja"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ChooseTextLanguage, TakesTheLocalesOwnSpelling) {
  // What DesktopLanguages gives: locale names with a region and a code set.
  EXPECT_EQ(ChooseTextLanguage({"ja_JP.UTF-8"}, ""), "ja");
  // "C" is neither language, so the default, English, applies.
  EXPECT_EQ(ChooseTextLanguage({"C.UTF-8"}, ""), "en");
  EXPECT_EQ(ChooseTextLanguage({"ja_JP.UTF-8"}, "en"), "en");
}

}  // namespace
