// SPDX-License-Identifier: MIT
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "core/Error.h"
#include "core/IniFile.h"

namespace {

// The translators installed last; owned by the application.
QPointer<QTranslator> AppTranslator;
QPointer<QTranslator> QtTranslator;
QString InUse = kLanguageJapanese;

// "ja", "ja_JP", "ja-JP.UTF-8" all name Japanese; "" when it is neither.
QString Supported(const QString& name) {
  const QString language =
      name.trimmed().toLower().section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
  if (language == kLanguageJapanese || language == kLanguageEnglish) return language;
  return {};
}

void Remove(QPointer<QTranslator>& translator) {
  if (!translator) return;
  QCoreApplication::removeTranslator(translator);
  delete translator.data();
}

}  // namespace

QString ChooseLanguage(const QStringList& uiLanguages, const QString& setting) {
  const QString chosen = Supported(setting);
  if (!chosen.isEmpty()) return chosen;
  for (const QString& name : uiLanguages) {
    const QString language = Supported(name);
    if (!language.isEmpty()) return language;
  }
  return kLanguageEnglish;
}

QString LanguageSetting(const std::string& settingsPath) {
  return QString::fromStdString(TIniFile::Open(settingsPath).ReadString("Main", "Language", ""));
}

void UseLanguage(const QString& language) {
  Remove(AppTranslator);
  Remove(QtTranslator);
  InUse = language == kLanguageEnglish ? kLanguageEnglish : kLanguageJapanese;
  auto* app = QCoreApplication::instance();
  if (InUse == kLanguageEnglish) {
    // The source texts are Japanese: English comes from the catalogue.
    auto* translator = new QTranslator(app);
    if (translator->load(QStringLiteral(":/i18n/zindrel_en.qm"))) {
      QCoreApplication::installTranslator(translator);
      AppTranslator = translator;
    } else {
      delete translator;
    }
    return;
  }
  // Qt's own texts are English unless its Japanese catalogue is installed.
  auto* translator = new QTranslator(app);
  if (translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
    QtTranslator = translator;
  } else {
    delete translator;
  }
}

void ClearLanguage() {
  Remove(AppTranslator);
  Remove(QtTranslator);
  InUse = kLanguageJapanese;
}

QString LanguageInUse() {
  return InUse;
}

QString TranslateMessage(const char* context, const std::string& id,
                         const std::vector<std::string>& args) {
  const QString text = QCoreApplication::translate(context, id.c_str());
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] >= QLatin1Char('1') &&
        text[i + 1] <= QLatin1Char('9')) {
      const auto n = static_cast<std::size_t>(text[i + 1].unicode() - '1');
      if (n < args.size()) {
        out += QString::fromStdString(args[n]);
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

QString ErrorText(const std::exception& error) {
  if (const auto* e = dynamic_cast<const EZDError*>(&error)) {
    std::vector<std::string> args = e->Args();
    for (std::size_t n = 0; n < args.size(); ++n) {
      if (e->ArgIsMessage(n))
        args[n] = QCoreApplication::translate("EZDError", args[n].c_str()).toStdString();
    }
    return TranslateMessage("EZDError", e->Id(), args);
  }
  return QString::fromUtf8(error.what());
}
