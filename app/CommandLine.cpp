#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#ifndef ZINDREL_VERSION
#error "ZINDREL_VERSION comes from the build"
#endif

namespace {

// Options the application object itself reads; named here so that they are
// not refused (a session manager restarts the meter with -session ID).
const char* const kQtValueOptions[] = {"platform",
                                       "platformpluginpath",
                                       "platformtheme",
                                       "plugin",
                                       "display",
                                       "geometry",
                                       "qwindowgeometry",
                                       "qwindowicon",
                                       "qwindowtitle",
                                       "style",
                                       "stylesheet",
                                       "session",
                                       "name"};
const char* const kQtFlagOptions[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

// The name users type: the launcher on the PATH.
const QString kProgram = QStringLiteral("zindrel");

}  // namespace

TCommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // -platform xcb and --platform xcb alike, as the application object reads them.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(
      QStringLiteral("A small desktop meter of one network interface's traffic."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  const QCommandLineOption config(
      QStringLiteral("config"),
      QStringLiteral("Keep the settings in FILE instead of the usual place."),
      QStringLiteral("FILE"));
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(config);
  for (const char* name : kQtValueOptions) {
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kQtFlagOptions) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  TCommandLine result;
  const QString& program = kProgram;
  const auto error = [&](const QString& what) {
    result.Action = TCommandLine::TAction::Error;
    result.Text =
        program + QStringLiteral(": ") + what + QStringLiteral(" (see '%1 --help')").arg(program);
    return result;
  };
  if (!parser.parse(arguments)) return error(parser.errorText());
  if (!parser.positionalArguments().isEmpty())
    return error(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments()[0]));
  if (parser.isSet(help)) {
    result.Action = TCommandLine::TAction::Help;
    QString text = parser.helpText();
    // The first line names the program as started; the launcher's name reads better.
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    if (text.startsWith(QStringLiteral("Usage: ")) && lineEnd > 0)
      text.replace(0, lineEnd, QStringLiteral("Usage: %1 [options]").arg(program));
    result.Text = text;
    return result;
  }
  if (parser.isSet(version)) {
    result.Action = TCommandLine::TAction::Version;
    result.Text = QStringLiteral("Zindrel " ZINDREL_VERSION);
    return result;
  }
  if (parser.isSet(config)) {
    const QString file = parser.values(config).constLast();
    if (file.isEmpty()) return error(QStringLiteral("Empty value for '--config'."));
    if (QFileInfo(file).isDir())
      return error(QStringLiteral("'%1' is a folder, not a settings file.").arg(file));
    result.ConfigFile = QFile::encodeName(file).toStdString();
  }
  return result;
}

int AnswerCommandLine(const TCommandLine& commandLine) {
  const auto print = [](std::FILE* to, QString text) {
    if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
  };
  switch (commandLine.Action) {
    case TCommandLine::TAction::Run:
      return -1;
    case TCommandLine::TAction::Help:
    case TCommandLine::TAction::Version:
      print(stdout, commandLine.Text);
      return 0;
    case TCommandLine::TAction::Error:
      print(stderr, commandLine.Text);
      return kExitUsage;
  }
  return -1;
}

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}
