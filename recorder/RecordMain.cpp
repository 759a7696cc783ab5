// SPDX-License-Identifier: MIT
// zindrel-record: the traffic history without a window, started by
// `zindrel --record`. QtCore only: no widgets, no display.
#include <QCoreApplication>
#include <QLocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/Settings.h"
#include "core/SettingsLocation.h"
#include "history/TrafficHistory.h"
#include "netwatch/AdapterSelection.h"
#include "netwatch/StatsLibrary.h"
#include "recorder/RecordCommandLine.h"
#include "recorder/RecordMetrics.h"
#include "recorder/Recorder.h"
#include "ui/Translations.h"

namespace {

// The meter's settings file as the meter beside this program finds it.
TSettingsLocation RecordSettingsLocation(const std::string& configOption) {
  // With an error_code canonical does not throw; on failure the directory comes from GetExeDir
  // instead.
  std::error_code error;
  const std::string self = std::filesystem::canonical("/proc/self/exe", error).string();
  const std::string dir = error ? GetExeDir() : ExeDirOf(self);
  return ResolveSettingsLocation(CurrentSettingsEnvironment(dir + "/Zindrel", configOption));
}

}  // namespace

// Settles language and options first, then loads the settings, opens the metrics endpoint if
// wanted, and starts the recorder last. Exit status 2 means a refused command line and 1 an
// endpoint that could not start; otherwise it is the status the recorder ends with.
int main(int argc, char** argv) {
  QCoreApplication core(argc, argv);
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // Must precede both parses: the option's value may be left out, which QCommandLineParser cannot
  // express, so a bare --metrics would swallow the next argument or fail.
  const TRecordMetrics metrics = TakeMetricsOption(arguments);
  // The language the meter of the same settings file speaks.
  const TRecordCommandLine first = ParseRecordCommandLine(arguments);
  const TSettingsLocation location = RecordSettingsLocation(first.ConfigFile);
  UseLanguage(ChooseLanguage(QLocale::system().uiLanguages(), LanguageSetting(location.Path)));
  // The first parse served only to find the settings file; this one repeats it with the translator
  // in place, so that help and errors come out in the chosen language.
  const TRecordCommandLine line = ParseRecordCommandLine(arguments);
  switch (line.Action) {
    case TRecordCommandLine::TAction::Help:
      std::fputs(line.Text.toLocal8Bit().constData(), stdout);
      if (!line.Text.endsWith(QLatin1Char('\n'))) std::fputc('\n', stdout);
      return 0;
    case TRecordCommandLine::TAction::Error:
      std::fprintf(stderr, "%s\n", line.Text.toLocal8Bit().constData());
      return 2;
    case TRecordCommandLine::TAction::Run:
      break;
  }
  // Held back until here so that the refusal is translated and --help still wins: --help with a
  // bad --metrics value prints the help and returns 0.
  if (metrics.Bad) {
    std::fprintf(stderr, "zindrel: %s\n", MetricsRefusal(metrics).toLocal8Bit().constData());
    return 2;
  }
  StatsLibrary::Open();
  TIniRead read = TIniRead::Read;
  const TSettings settings = LoadSettings(
      SettingsReadPath(location),
      [](const TSettings& s) { return TAdapterSelection::SpeedOf(s.Adapter, s.AdapterName); },
      &read);
  // Only a warning: recording goes on with the settings LoadSettings returned.
  if (!MayWriteBack(read))
    std::fprintf(stderr, "zindrel: %s\n",
                 ErrorText(SettingsUnreadableError(location.Path, read)).toLocal8Bit().constData());
  TRecorder recorder(settings, HistoryPathBeside(location.Path), line.Wait);
  // Before the recorder starts, so that a port in use is said at once.
  std::unique_ptr<TMetricsEndpoint> endpoint;
  // The endpoint is declared after the recorder and is therefore destroyed before it when main
  // returns.
  if (metrics.Wanted) {
    std::string error;
    endpoint = ServeRecordMetrics(metrics, HistoryPathBeside(location.Path),
                                  settings.ExcludedAdapters, error);
    // The port is the one the endpoint reports, not the one asked for; the 0 for a missing
    // endpoint is never shown, as that case prints its own text.
    const QString where = MetricsAddressText(metrics.Address, endpoint ? endpoint->Port() : 0);
    if (!endpoint) {
      std::fprintf(
          stderr, "zindrel: %s\n",
          MetricsUnservedText(metrics, QString::fromStdString(error)).toLocal8Bit().constData());
      return 1;
    }
    std::fprintf(stderr, "zindrel: %s\n", MetricsServedText(where).toLocal8Bit().constData());
  }
  // The recorder's status passes through exit() and becomes what exec() returns below.
  QObject::connect(&recorder, &TRecorder::Ended, &core,
                   [](int status) { QCoreApplication::exit(status); });
  recorder.Start();
  return QCoreApplication::exec();
}
