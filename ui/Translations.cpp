// SPDX-License-Identifier: MIT
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "core/Error.h"
#include "i18n/Texts.h"

namespace {

// The translators installed last; owned by the application.
QPointer<QTranslator> AppTranslator;
QPointer<QTranslator> QtTranslator;
QString InUse = kLanguageJapanese;

// The QPointer turns null when the application deletes its child translator, so a call after that
// does nothing. Deleting here nulls it too, which makes a second call harmless.
void Remove(QPointer<QTranslator>& translator) {
  if (!translator) return;
  QCoreApplication::removeTranslator(translator);
  delete translator.data();
}

}  // namespace

QString ChooseLanguage(const QStringList& uiLanguages, const QString& setting) {
  std::vector<std::string> languages;
  for (const QString& name : uiLanguages) languages.push_back(name.toStdString());
  return QString::fromStdString(ChooseTextLanguage(languages, setting.toStdString()));
}

QString LanguageSetting(const std::string& settingsPath) {
  return QString::fromStdString(LanguageSettingOf(settingsPath));
}

void UseLanguage(const QString& language) {
  // Both go, whichever language comes next: each branch below installs only its own translator,
  // and the other one would otherwise stay active.
  Remove(AppTranslator);
  Remove(QtTranslator);
  // Any value but exactly "en" counts as Japanese, so a setting has to pass through ChooseLanguage
  // first.
  InUse = language == kLanguageEnglish ? kLanguageEnglish : kLanguageJapanese;
  auto* app = QCoreApplication::instance();
  if (InUse == kLanguageEnglish) {
    // The source texts are Japanese: English comes from the catalogue.
    auto* translator = new QTranslator(app);
    if (translator->load(QStringLiteral(":/i18n/zindrel_en.qm"))) {
      QCoreApplication::installTranslator(translator);
      AppTranslator = translator;
    } else {
      // A catalogue that does not load raises no error; the source texts show instead.
      delete translator;
    }
    return;
  }
  // Qt's own texts are English unless its Japanese catalogue is installed.
  auto* translator = new QTranslator(app);
  // With this prefix and locale, Qt looks for names such as qtbase_ja.qm in its own translations
  // folder.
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

QString ErrorText(const std::exception& error) {
  // The lookup runs at the time of the call, so the text follows the translators installed then.
  return QString::fromStdString(ErrorMessage(error, [](const char* context, const char* source) {
    return QCoreApplication::translate(context, source).toStdString();
  }));
}
