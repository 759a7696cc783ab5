// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "ui/SharedOptions.h"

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
// Declared without a value name, so the word after one of these is not taken as its value.
const char* const kQtFlagOptions[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

// The name users type: the launcher on the PATH.
const QString kProgram = QStringLiteral("zindrel");

// Looks text up in the context "TCommandLine", which the QT_TRANSLATE_NOOP marks must name too, or
// the translation is not found. With no translation installed the source text comes back.
QString Tr(const char* text) {
  return QCoreApplication::translate("TCommandLine", text);
}

}  // namespace

// Declares the options, parses once, then settles the action in a fixed order: parse error, stray
// argument, help, version, refused --config, else Run. The first match wins, so '--help extra' is
// an Error and '--help --version' is Help.
TCommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // -platform xcb and --platform xcb alike, as the application object reads them.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(
      Tr(QT_TRANSLATE_NOOP(
          "TCommandLine",
          "ひとつのネットワーク インターフェースの通信量を示す小さなデスクトップ メーター。")) +
      QLatin1Char('\n') +
      Tr(QT_TRANSLATE_NOOP("TCommandLine",
                           "%1 --totals [オプション]: 通信量の履歴の合計を表示して終了します "
                           "('%1 --totals --help' を参照)。"))
          .arg(kProgram) +
      QLatin1Char('\n') +
      Tr(QT_TRANSLATE_NOOP("TCommandLine",
                           "%1 --allowance NAME --limit SIZE --reset-day DAY | --clear: "
                           "インターフェースの月ごとの上限を設定して終了します "
                           "('%1 --allowance --help' を参照)。"))
          .arg(kProgram));
  const QCommandLineOption help(
      {QStringLiteral("h"), QStringLiteral("help")},
      Tr(QT_TRANSLATE_NOOP("TCommandLine", "このヘルプを表示して終了します。")));
  const QCommandLineOption version(
      {QStringLiteral("v"), QStringLiteral("version")},
      Tr(QT_TRANSLATE_NOOP("TCommandLine", "バージョンを表示して終了します。")));
  const QCommandLineOption config(
      QStringLiteral("config"),
      Tr(QT_TRANSLATE_NOOP("TCommandLine", "設定を通常の場所ではなく FILE に保存します。")),
      QStringLiteral("FILE"));
  // Run by a program of its own (app/Subcommands.h); named here for the help.
  const QCommandLineOption bar(
      QStringLiteral("bar"),
      Tr(QT_TRANSLATE_NOOP("TCommandLine",
                           "ウィンドウを開かず、ステータス バーのために通信量を FORMAT (waybar、"
                           "i3bar、plain) で標準出力に書き続けます。オプションは "
                           "'zindrel --bar FORMAT --help' を参照。")),
      QStringLiteral("FORMAT"));
  const QCommandLineOption record(
      QStringLiteral("record"),
      Tr(QT_TRANSLATE_NOOP("TCommandLine",
                           "ウィンドウを開かずに通信量の履歴を記録します。オプションは "
                           "'zindrel --record --help' を参照。")));
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(config);
  parser.addOption(bar);
  parser.addOption(record);
  for (const char* name : kQtValueOptions) {
    // The non-empty value name makes the parser take the next word as the value. Without it, the
    // xcb of '-platform xcb' would be left as a positional argument and refused below as a stray
    // one.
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
  // Works on the one result by reference and returns a copy, so a ConfigFile set before the call
  // travels with the error.
  const auto error = [&](const QString& what) {
    result.Action = TCommandLine::TAction::Error;
    // The two-argument arg() fills both places in one pass: a '%1' that the user typed and that is
    // quoted in what stays as it is.
    result.Text =
        Tr(QT_TRANSLATE_NOOP("TCommandLine", "%1: %2 ('%1 --help' を参照)")).arg(program, what);
    return result;
  };
  // parse() only reports failure, where process() would print and exit by itself. The outcome is
  // held back until ConfigFile is filled in.
  const bool parsed = parser.parse(arguments);
  // The settings file is known also for help and errors: its Language= says
  // which language they speak.
  const QString file = ConfigValue(parser, config);
  result.ConfigFile = ConfigPath(file);
  if (!parsed) return error(ParseRefusal(parser, arguments, {QStringLiteral("config")}));
  // The meter takes no positional arguments; only the first stray one is named. Values of declared
  // options are not among them.
  if (!parser.positionalArguments().isEmpty())
    return error(Tr(QT_TRANSLATE_NOOP("TCommandLine", "余分な引数 '%1'。"))
                     .arg(parser.positionalArguments()[0]));
  if (parser.isSet(help)) {
    result.Action = TCommandLine::TAction::Help;
    QString text = parser.helpText();
    // The first line names the program as started; the launcher's name reads better.
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    // Replaces the text before the first newline and keeps the newline. Help text without a
    // newline (-1), or starting with one (0), is left alone.
    if (lineEnd > 0)
      text.replace(0, lineEnd,
                   Tr(QT_TRANSLATE_NOOP("TCommandLine", "使い方: %1 [オプション]")).arg(program));
    result.Text = text;
    return result;
  }
  if (parser.isSet(version)) {
    result.Action = TCommandLine::TAction::Version;
    // Joined as adjacent literals at compile time, so ZINDREL_VERSION has to be a quoted string.
    result.Text = QStringLiteral("Zindrel " ZINDREL_VERSION);
    return result;
  }
  // Checked last, so that --help and --version still answer beside a --config that would be
  // refused. A value in the optional is the reason for refusing.
  if (parser.isSet(config))
    if (const std::optional<QString> why = ConfigRefusal(file)) return error(*why);
  return result;
}

// The caller goes on to start the meter only on -1, which cannot be mistaken for the exit codes 0
// and kExitUsage.
int AnswerCommandLine(const TCommandLine& commandLine) {
  const auto print = [](std::FILE* to, QString text) {
    // Help text may already end its last line, the version and error texts may not; either way the
    // output ends in a newline.
    if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    // The converted bytes are a temporary that lives until this statement ends, long enough for
    // fputs.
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

// Keeps argv[0], since QCommandLineParser::parse skips the first entry as the program's name.
QStringList ArgumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}
