// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The program's texts for the programs that load no Qt (the status bar
// feed). The sources' texts are Japanese; English comes from the catalogue
// i18n/zindrel_en.ts, the entries of a few contexts compiled in as a table.
// Texts are marked for the catalogue as everywhere else:
//   Text("TBarFeed", ZD_TRANSLATE_NOOP("TBarFeed", "..."))

inline constexpr std::string_view kTextJapanese = "ja";
inline constexpr std::string_view kTextEnglish = "en";

// The language to speak: the setting's when it names one ("en", "ja", any
// case, a region allowed: "ja_JP"), else the first of the desktop's
// languages (most preferred first) that is Japanese or English, else English.
std::string ChooseTextLanguage(const std::vector<std::string>& uiLanguages,
                               std::string_view setting);

// The desktop's languages, most preferred first, as Qt reads them on Linux:
// LANGUAGE's list when it is set, else the first of LC_ALL, LC_MESSAGES and
// LANG that is.
std::vector<std::string> DesktopLanguages();

// The Language key of section Main of the settings file ("" when absent).
std::string LanguageSettingOf(const std::string& settingsPath);

// Speaks language ("en"; anything else is Japanese, the sources' own) from
// now on. Japanese until called.
void UseTextLanguage(std::string_view language);

// source in context, in the language in use: the source itself in Japanese
// and where the catalogue has no such entry (as Qt's translate does).
const char* Text(const char* context, const char* source);
// The same, with args in place of %1, %2 ... in one pass.
std::string Text(const char* context, const char* source, const std::vector<std::string>& args);

// The text of an error as the user should read it: an EZDError's id and its
// message arguments translated by translate (context "EZDError") and filled
// in, anything else as it stands.
using TTranslate = std::function<std::string(const char* context, const char* source)>;
std::string ErrorMessage(const std::exception& error, const TTranslate& translate);
// The same in the language in use here.
std::string ErrorMessage(const std::exception& error);
