// SPDX-License-Identifier: MIT
// zindrel-bar: the status bar feed, started by `zindrel --bar FORMAT`.
// QtCore only: no widgets, no display.
#include <QCoreApplication>
#include <QLocale>
#include <cstdio>
#include <string>
#include <vector>

#include "barfeed/BarCommandLine.h"
#include "barfeed/BarFeed.h"
#include "barfeed/BarLoop.h"
#include "ui/Translations.h"

int main(int argc, char** argv) {
  const bool stdoutClosed = HoldClosedStdout();
  QCoreApplication core(argc, argv);
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const std::vector<std::string> raw(argv, argv + argc);
  // The language the meter of the same settings file speaks.
  const TBarCommandLine first = ParseBarCommandLine(arguments, raw);
  const TSettingsLocation location = BarSettingsLocation(first.ConfigFile);
  UseLanguage(ChooseLanguage(QLocale::system().uiLanguages(), LanguageSetting(location.Path)));
  const TBarCommandLine line = ParseBarCommandLine(arguments, raw);
  switch (line.Action) {
    case TBarCommandLine::TAction::Help:
      std::fputs(line.Text.toLocal8Bit().constData(), stdout);
      if (!line.Text.endsWith(QLatin1Char('\n'))) std::fputc('\n', stdout);
      return 0;
    case TBarCommandLine::TAction::Error:
      std::fprintf(stderr, "%s\n", line.Text.toLocal8Bit().constData());
      return 2;
    case TBarCommandLine::TAction::Run:
      break;
  }
  return RunBarFeed(line, location, stdoutClosed);
}
