// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <string>

// The program speaks Japanese, its texts as written in the source, or
// English, from the catalogue i18n/zindrel_en.ts compiled in. Qt's own texts
// (the buttons of message boxes) follow from Qt's catalogue for Japanese.

inline const QString kLanguageJapanese = QStringLiteral("ja");
inline const QString kLanguageEnglish = QStringLiteral("en");

// The language to speak: the setting's when it names one ("en", "ja", any
// case, a region allowed: "ja_JP"), else the first of the desktop's
// languages (most preferred first, as QLocale::uiLanguages gives them) that
// is Japanese or English, else English.
QString ChooseLanguage(const QStringList& uiLanguages, const QString& setting);

// The Language key of section Main of the settings file ("" when absent).
QString LanguageSetting(const std::string& settingsPath);

// Installs the catalogues of language in the application, replacing those a
// previous call installed. Needs a QCoreApplication.
void UseLanguage(const QString& language);

// Removes what UseLanguage installed: the source texts and Qt's own English
// again, as before any call (tests end with it).
void ClearLanguage();

// The language UseLanguage installed last ("ja" before any call).
QString LanguageInUse();

// The text of an error as the user should read it: an EZDError translated,
// anything else as it stands.
QString ErrorText(const std::exception& error);
