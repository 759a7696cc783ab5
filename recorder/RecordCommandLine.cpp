// SPDX-License-Identifier: MIT
#include "recorder/RecordCommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include "ui/SharedOptions.h"

namespace {

// Turns the recorder's arguments into a TRecordCommandLine and prints nothing itself. Errors come
// first, then help, then the check of the --config value, and the first that applies decides the
// action. ConfigFile is filled before any of them, because the caller needs it to choose the
// language of the text it gets back. Texts are translated during the call, so parsing again after
// a translator is installed gives them in the new language.
const QString kProgram = QStringLiteral("zindrel");

QString Tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

QString RecordTr(const char* text) {
  return Tr("TRecordCommandLine", text);
}

}  // namespace

TRecordCommandLine ParseRecordCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // Makes -wait mean --wait; by default Qt would read it as the bundled letters w, a, i and t.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(RecordTr(QT_TRANSLATE_NOOP(
      "TRecordCommandLine",
      "ウィンドウを開かずに、設定ファイルの通信量の履歴を記録します。SIGTERM、SIGINT "
      "または SIGHUP で、保持している分を書いてから終了します。")));
  const QCommandLineOption help(
      {QStringLiteral("h"), QStringLiteral("help")},
      Tr("TCommandLine", QT_TRANSLATE_NOOP("TCommandLine", "このヘルプを表示して終了します。")));
  // Declared so that the parser accepts it and the help lists it; the result does not depend on
  // it.
  const QCommandLineOption record(
      QStringLiteral("record"),
      RecordTr(QT_TRANSLATE_NOOP("TRecordCommandLine", "通信量の履歴を記録します。")));
  const QCommandLineOption wait(
      QStringLiteral("wait"),
      RecordTr(QT_TRANSLATE_NOOP("TRecordCommandLine",
                                 "ほかの Zindrel が記録している間は待ち、その記録が終わると"
                                 "引き継ぎます。")));
  const QCommandLineOption config(
      QStringLiteral("config"),
      Tr("TBarCommandLine",
         QT_TRANSLATE_NOOP("TBarCommandLine", "設定を通常の場所ではなく FILE から読みます。")),
      QStringLiteral("FILE"));
  // Taken out before parsing (see recorder/RecordMetrics.h): here for the help.
  const QCommandLineOption metrics(
      QStringLiteral("metrics"),
      RecordTr(QT_TRANSLATE_NOOP("TRecordCommandLine",
                                 "数値を Prometheus に GET /metrics で提供します (既定: "
                                 "127.0.0.1:9469)。")),
      QStringLiteral("ADDRESS:PORT"));
  for (const QCommandLineOption* o : {&help, &record, &wait, &config, &metrics})
    parser.addOption(*o);

  TRecordCommandLine result;
  // Returns a copy of result with ConfigFile, and Wait if already read, left as they were.
  const auto error = [&](const QString& what) {
    result.Action = TRecordCommandLine::TAction::Error;
    // Both values go into one arg call: with two chained calls, a '%2' typed by the user inside
    // the first value would be replaced by the second.
    result.Text =
        Tr("TCommandLine", QT_TRANSLATE_NOOP("TCommandLine", "%1: %2 ('%1 --help' を参照)"))
            .arg(kProgram, what);
    return result;
  };
  // parse() reports failure by its return value, where process() would print and exit before
  // ConfigFile could be handed back.
  const bool parsed = parser.parse(arguments);
  const QString file = ConfigValue(parser, config);
  result.ConfigFile = ConfigPath(file);
  if (!parsed) return error(ParseRefusal(parser, arguments, {QStringLiteral("config")}));
  if (!parser.positionalArguments().isEmpty())
    return error(Tr("TCommandLine", QT_TRANSLATE_NOOP("TCommandLine", "余分な引数 '%1'。"))
                     .arg(parser.positionalArguments()[0]));
  // Comes before the --config check, so help is shown even with a file that would be refused, but
  // not with a stray argument.
  if (parser.isSet(help)) {
    result.Action = TRecordCommandLine::TAction::Help;
    QString text = parser.helpText();
    // Only the first line of Qt's help, its usage line, is replaced; the description and the
    // option list below it stay.
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    if (lineEnd > 0)
      text.replace(0, lineEnd,
                   RecordTr(QT_TRANSLATE_NOOP("TRecordCommandLine",
                                              "使い方: %1 --record [--config FILE] [--wait] "
                                              "[--metrics [ADDRESS:PORT]]"))
                       .arg(kProgram));
    result.Text = text;
    return result;
  }
  result.Wait = parser.isSet(wait);
  // Without --config the value is not checked, and ConfigFile comes from whatever ConfigValue
  // gave.
  if (parser.isSet(config))
    if (const std::optional<QString> why = ConfigRefusal(file)) return error(*why);
  return result;
}
