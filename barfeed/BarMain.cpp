// SPDX-License-Identifier: MIT
// zindrel-bar: the status bar feed, started by `zindrel --bar FORMAT`.
// No Qt: a bar may run one feed per output, and each should cost what
// reading the counters costs.
#include <cstdio>
#include <string>
#include <vector>

#include "barfeed/BarCommandLine.h"
#include "barfeed/BarFeed.h"
#include "barfeed/BarLoop.h"
#include "i18n/Texts.h"

int main(int argc, char** argv) {
  const bool stdoutClosed = HoldClosedStdout();
  const std::vector<std::string> arguments(argv, argv + argc);
  // The language the meter of the same settings file speaks.
  const TBarCommandLine first = ParseBarCommandLine(arguments);
  const TSettingsLocation location = BarSettingsLocation(first.ConfigFile);
  UseTextLanguage(ChooseTextLanguage(DesktopLanguages(), LanguageSettingOf(location.Path)));
  const TBarCommandLine line = ParseBarCommandLine(arguments);
  switch (line.Action) {
    case TBarCommandLine::TAction::Help:
      std::fputs(line.Text.c_str(), stdout);
      if (line.Text.empty() || line.Text.back() != '\n') std::fputc('\n', stdout);
      return 0;
    case TBarCommandLine::TAction::Error:
      std::fprintf(stderr, "%s\n", line.Text.c_str());
      return 2;
    case TBarCommandLine::TAction::Run:
      break;
  }
  return RunBarFeed(line, location, stdoutClosed);
}
