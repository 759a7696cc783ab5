// SPDX-License-Identifier: MIT
#include "totals/CommandText.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QLocale>

#include "history/TrafficHistory.h"
#include "ui/Translations.h"

namespace totals {

// Gives the totals commands their translated wording and finds the settings and history they work
// on. UseSettingsOf has to run before a message is built, because Tr uses the language installed
// at the time of the call; the location it returns is what FindHistory derives the history's path
// from.
QString Tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string Line(QString text) {
  // Newlines become spaces before the trimming, so one at the end disappears and the line ends in
  // exactly one.
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return (QStringLiteral("zindrel: ") + text.trimmed() + QLatin1Char('\n')).toStdString();
}

TSettingsLocation UseSettingsOf(const std::string& meterPath, const std::string& configFile) {
  const TSettingsLocation location =
      ResolveSettingsLocation(CurrentSettingsEnvironment(meterPath, configFile));
  UseLanguage(ChooseLanguage(QLocale::system().uiLanguages(), LanguageSetting(location.Path)));
  return location;
}

bool FindHistory(const TSettingsLocation& location, std::string& historyPath, std::string& err) {
  historyPath = HistoryPathBeside(location.Path);
  struct stat st {};
  if (::stat(historyPath.c_str(), &st) == 0) return true;
  err = Line(Tr("TTotals", QT_TRANSLATE_NOOP("TTotals", "通信量の履歴 %1 がありません。"))
                 .arg(Q(historyPath)));
  return false;
}

}  // namespace totals
