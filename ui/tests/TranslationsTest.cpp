// SPDX-License-Identifier: MIT
#include "ui/Translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/BmpReader.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "i18n/TextTable.h"
#include "i18n/Texts.h"

namespace {

// Checks how the program picks its language and what its texts then say in English and Japanese. A
// table of cases drives the pure choice from desktop list and setting, and a temporary ini file
// drives the reading of that setting. The remaining tests switch the language of the whole
// process, then look texts up, so each lookup depends on the switch made before it.
struct TChooseCase {
  const char* Name;
  QStringList Desktop;  // most preferred first
  const char* Setting;
  const char* Expected;
};

class ChooseLanguageCase : public testing::TestWithParam<TChooseCase> {};

TEST_P(ChooseLanguageCase, Picks) {
  const TChooseCase& c = GetParam();
  EXPECT_EQ(ChooseLanguage(c.Desktop, QString::fromUtf8(c.Setting)), QString::fromUtf8(c.Expected));
}

// An empty setting leaves the choice to the desktop, and so does one that names no supported
// language: "fr" on a ja-JP desktop gives "ja". Unsupported desktop entries are passed over, and
// English is the answer only once the list has run out. Each Name becomes part of a test's name,
// so it must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseLanguageCase,
    testing::Values(TChooseCase{"Japanese", {"ja-JP"}, "", "ja"},
                    TChooseCase{"English", {"en-US"}, "", "en"},
                    TChooseCase{"OtherIsEnglish", {"de-DE"}, "", "en"},
                    TChooseCase{"CLocaleIsEnglish", {"C"}, "", "en"},
                    TChooseCase{"NothingIsEnglish", {}, "", "en"},
                    // The desktop's list is walked in order of preference.
                    TChooseCase{"FirstSupportedOfTheList", {"fr-FR", "ja-JP", "en-US"}, "", "ja"},
                    TChooseCase{"UnderscoreAndCase", {"JA_jp"}, "", "ja"},
                    TChooseCase{"SettingOverridesJapanese", {"ja-JP"}, "en", "en"},
                    TChooseCase{"SettingOverridesEnglish", {"en-US"}, "ja", "ja"},
                    TChooseCase{"SettingWithRegion", {"en-US"}, " ja_JP ", "ja"},
                    TChooseCase{"UnknownSettingFollowsTheDesktop", {"ja-JP"}, "fr", "ja"},
                    TChooseCase{"EmptySettingFollowsTheDesktop", {"ja-JP"}, "", "ja"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(LanguageSetting, ReadsTheKeyOfSectionMain) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/Zindrel.ini";
  // No file has been written yet: a missing one must read as no setting.
  EXPECT_EQ(LanguageSetting(path), QString());
  // The temporary stream closes at the end of this statement, so the next read sees the whole
  // file. The decoy under [Other] comes first, and the wanted key differs in case and spacing.
  std::ofstream(path) << "[Other]\nLanguage=ja\n[main]\nlanguage = en\n";
  EXPECT_EQ(LanguageSetting(path), QStringLiteral("en"));
}

// Each test leaves the program's source language, Japanese, installed.
class Language : public testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so the language cannot leak into the next one.
  void TearDown() override { ClearLanguage(); }
};

TEST_F(Language, EnglishComesFromTheCatalogueAndJapaneseIsTheSource) {
  UseLanguage(kLanguageEnglish);
  EXPECT_EQ(LanguageInUse(), kLanguageEnglish);
  EXPECT_EQ(QCoreApplication::translate("TMeterMenu", "終了(&X)"), QStringLiteral("&Quit"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
  // Switching within one process: the English texts must give way.
  UseLanguage(kLanguageJapanese);
  EXPECT_EQ(LanguageInUse(), kLanguageJapanese);
  EXPECT_EQ(QCoreApplication::translate("TMeterMenu", "終了(&X)"), QStringLiteral("終了(&X)"));
  // Qt's own buttons speak Japanese too.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
}

TEST_F(Language, CoreErrorsAreTranslatedAndFilledWithTheirArguments) {
  // The path itself contains %2, which must survive the filling in of arguments.
  const EZDError open = FileOpenError("/skins/%2/back.bmp");
  // The English text names %2 before %1, so arguments go by number and not by position.
  const EZDError size(ZD_TRANSLATE_NOOP("EZDError", "スキンの %1 の %2 が大きすぎます: %3"),
                      {"Incoming", "Graph_Height", "70000"});
  const EZDError finished(std::string("ほかの誤り"));
  const std::runtime_error other("plain");

  // The errors were built before this switch, so ErrorText must translate when asked, not at
  // construction.
  UseLanguage(kLanguageEnglish);
  EXPECT_EQ(ErrorText(open), QStringLiteral("Cannot open the file /skins/%2/back.bmp."));
  EXPECT_EQ(ErrorText(size),
            QStringLiteral("The skin's Graph_Height in section Incoming is too large: 70000."));
  EXPECT_EQ(ErrorText(finished), QStringLiteral("ほかの誤り"));
  EXPECT_EQ(ErrorText(other), QStringLiteral("plain"));

  UseLanguage(kLanguageJapanese);
  EXPECT_EQ(ErrorText(open), QString::fromUtf8(open.what()));
  EXPECT_EQ(ErrorText(size),
            QStringLiteral("スキンの Incoming の Graph_Height が大きすぎます: 70000"));
}

// The programs without Qt carry a table of the catalogue's contexts they
// speak: it must say what the compiled catalogue says, entry for entry.
TEST_F(Language, TheQtFreeTableSaysWhatTheCatalogueSays) {
  UseLanguage(kLanguageEnglish);
  UseTextLanguage(kTextEnglish);
  // With an empty table the loops below would pass without comparing anything.
  ASSERT_GT(kTextContextCount, 0u);
  for (std::size_t c = 0; c < kTextContextCount; ++c) {
    const TTextContext& context = kTextContexts[c];
    EXPECT_GT(context.Count, 0u) << context.Name;
    for (std::size_t n = 0; n < context.Count; ++n) {
      const char* source = context.Entries[n].Source;
      EXPECT_EQ(Text(context.Name, source),
                QCoreApplication::translate(context.Name, source).toStdString())
          << context.Name << ": " << source;
    }
  }
  // The table's language is a setting apart from UseLanguage, so it is put back here.
  UseTextLanguage(kTextJapanese);
}

}  // namespace
