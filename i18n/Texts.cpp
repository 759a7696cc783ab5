// SPDX-License-Identifier: MIT
#include "i18n/Texts.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/Error.h"
#include "core/IniFile.h"
#include "i18n/TextTable.h"

namespace {

// Picks the language of the program's texts and looks the texts up without Qt. DesktopLanguages
// and LanguageSettingOf supply the candidates, ChooseTextLanguage reduces them to one code, and
// UseTextLanguage turns that code into the flag below. Text reads the flag at each call, and the
// one-argument ErrorMessage goes through Text, so a switch acts on the calls that follow it.
bool English = false;

// "ja", "ja_JP", "ja-JP.UTF-8" all name Japanese; "" when it is neither.
std::string Supported(std::string_view name) {
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
    name.remove_prefix(1);
  // Cut at the first separator: "ja-JP.UTF-8" leaves "ja". Without one, end is npos and the whole
  // name stays.
  const std::size_t end = name.find_first_of("-_.@ \t\r\n");
  std::string language(name.substr(0, end));
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (language == kTextJapanese || language == kTextEnglish) return language;
  return {};
}

}  // namespace

std::string ChooseTextLanguage(const std::vector<std::string>& uiLanguages,
                               std::string_view setting) {
  // An unsupported setting such as "fr" counts as none and leaves the choice to the desktop's
  // list.
  if (std::string chosen = Supported(setting); !chosen.empty()) return chosen;
  for (const std::string& name : uiLanguages)
    if (std::string language = Supported(name); !language.empty()) return language;
  return std::string(kTextEnglish);
}

std::vector<std::string> DesktopLanguages() {
  std::vector<std::string> languages;
  const char* list = std::getenv("LANGUAGE");
  if (list != nullptr && *list != '\0') {
    std::string_view rest = list;
    for (;;) {
      const std::size_t colon = rest.find(':');
      if (const std::string_view name = rest.substr(0, colon); !name.empty())
        languages.emplace_back(name);
      // Tested after the entry is stored, so the last name, which no colon follows, is kept too.
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
    // A LANGUAGE of colons alone gives an empty list here; the locale variables are not consulted.
    return languages;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      languages.emplace_back(value);
      // The first non-empty variable decides even if its language is unsupported: LC_ALL=C.UTF-8
      // hides LANG=ja_JP.
      break;
    }
  }
  return languages;
}

std::string LanguageSettingOf(const std::string& settingsPath) {
  return TIniFile::Open(settingsPath).ReadString("Main", "Language", "");
}

void UseTextLanguage(std::string_view language) {
  English = language == kTextEnglish;
}

const char* Text(const char* context, const char* source) {
  if (!English) return source;
  for (std::size_t c = 0; c < kTextContextCount; ++c) {
    const TTextContext& table = kTextContexts[c];
    if (std::strcmp(table.Name, context) != 0) continue;
    for (std::size_t n = 0; n < table.Count; ++n)
      if (std::strcmp(table.Entries[n].Source, source) == 0) return table.Entries[n].English;
    // Only the first table of this name is searched; a miss ends in the source text.
    break;
  }
  return source;
}

std::string Text(const char* context, const char* source, const std::vector<std::string>& args) {
  return FormatMessage(Text(context, source), args);
}

std::string ErrorMessage(const std::exception& error, const TTranslate& translate) {
  const auto* e = dynamic_cast<const EZDError*>(&error);
  if (e == nullptr) return error.what();
  std::vector<std::string> args = e->Args();
  // Arguments not flagged as messages, such as a path, go in untranslated.
  for (std::size_t n = 0; n < args.size(); ++n)
    if (e->ArgIsMessage(n)) args[n] = translate("EZDError", args[n].c_str());
  return FormatMessage(translate("EZDError", e->Id().c_str()), args);
}

std::string ErrorMessage(const std::exception& error) {
  return ErrorMessage(error, [](const char* context, const char* source) {
    return std::string(Text(context, source));
  });
}
