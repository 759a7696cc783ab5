// SPDX-License-Identifier: MIT
// Starts as the program does and prints the language it chose, one of the
// program's texts and one of Qt's own, so that a test can run it under
// different LANG, LANGUAGE, LC_* and Language= settings.
//   ui_language_probe LANGUAGE_SETTING|EMPTY|-
#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>

#include "ui/Translations.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const std::string settings = dir.path().toStdString() + "/Zindrel.ini";
  const std::string setting = argc > 1 ? argv[1] : "-";
  if (setting != "-")
    std::ofstream(settings) << "[Main]\nTop=0\nLanguage=" << (setting == "EMPTY" ? "" : setting)
                            << "\n";
  UseLanguage(ChooseLanguage(QLocale::system().uiLanguages(), LanguageSetting(settings)));
  std::printf("language=%s menu=%s qt=%s\n", LanguageInUse().toUtf8().constData(),
              QCoreApplication::translate("TMeterMenu", "終了(&X)").toUtf8().constData(),
              QCoreApplication::translate("QPlatformTheme", "Cancel").toUtf8().constData());
  return 0;
}
