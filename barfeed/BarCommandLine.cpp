// SPDX-License-Identifier: MIT
#include "barfeed/BarCommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include "barfeed/BarTemplate.h"
#include "core/NameText.h"
#include "core/Settings.h"
#include "ui/SharedOptions.h"

namespace {

const QString kProgram = QStringLiteral("zindrel");

QString Tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

// The feed's own texts.
QString BarTr(const char* text) {
  return Tr("TBarCommandLine", text);
}

}  // namespace

std::optional<std::string> RawInterfaceValue(const std::vector<std::string>& raw) {
  std::optional<std::string> value;
  for (std::size_t i = 1; i < raw.size(); ++i) {
    std::string_view a = raw[i];
    if (a == "--") break;
    if (a.rfind("--", 0) == 0) a.remove_prefix(1);
    if (a.rfind('-', 0) != 0) continue;
    a.remove_prefix(1);
    const std::size_t eq = a.find('=');
    const std::string_view name = a.substr(0, eq);
    const bool takesValue = name == "interface" || name == "bar" || name == "interval" ||
                            name == "unit" || name == "config";
    if (!takesValue) continue;
    std::optional<std::string> given;
    if (eq != std::string_view::npos)
      given = std::string(a.substr(eq + 1));
    else if (i + 1 < raw.size())
      given = raw[++i];
    if (name == "interface" && given) value = std::move(given);
  }
  return value;
}

TBarCommandLine ParseBarCommandLine(const QStringList& arguments,
                                    const std::vector<std::string>& raw) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(BarTr(QT_TRANSLATE_NOOP(
      "TBarCommandLine",
      "ステータス バーのために、通信量を更新ごとに 1 行ずつ標準出力へ書きます。")));
  const QCommandLineOption help(
      {QStringLiteral("h"), QStringLiteral("help")},
      Tr("TCommandLine", QT_TRANSLATE_NOOP("TCommandLine", "このヘルプを表示して終了します。")));
  const QCommandLineOption bar(
      QStringLiteral("bar"),
      BarTr(QT_TRANSLATE_NOOP("TBarCommandLine", "出力の形式: waybar、i3bar または plain。")),
      QStringLiteral("FORMAT"));
  const QCommandLineOption iface(
      QStringLiteral("interface"),
      BarTr(
          QT_TRANSLATE_NOOP("TBarCommandLine", "設定の代わりにインターフェース NAME を示します。")),
      QStringLiteral("NAME"));
  const QCommandLineOption interval(
      QStringLiteral("interval"),
      BarTr(QT_TRANSLATE_NOOP("TBarCommandLine", "更新の間隔 (ミリ秒、100 から 3600000)。")),
      QStringLiteral("MS"));
  const QCommandLineOption bits(
      QStringLiteral("bits"),
      BarTr(QT_TRANSLATE_NOOP("TBarCommandLine", "ビット毎秒で示します。")));
  const QCommandLineOption bytes(
      QStringLiteral("bytes"),
      BarTr(QT_TRANSLATE_NOOP("TBarCommandLine", "バイト毎秒で示します。")));
  const QCommandLineOption unit(
      QStringLiteral("unit"),
      BarTr(QT_TRANSLATE_NOOP("TBarCommandLine",
                              "単位を固定します: k、M、G (キロ、メガ、ギガ)。既定の auto "
                              "では速度に合わせて変わります。")),
      QStringLiteral("UNIT"));
  const QCommandLineOption once(
      QStringLiteral("once"),
      BarTr(QT_TRANSLATE_NOOP("TBarCommandLine", "1 間隔の後に 1 回だけ書いて終了します。")));
  const QCommandLineOption formatOption(
      QStringLiteral("format"),
      BarTr(QT_TRANSLATE_NOOP(
          "TBarCommandLine",
          "テキストの書式: {down} {up} {total} (速度)、{today} {today_down} {today_up} "
          "{month} (バイト数)、{interface}、{state} (up、down、gone)。")),
      QStringLiteral("TEMPLATE"));
  const QCommandLineOption config(
      QStringLiteral("config"),
      BarTr(QT_TRANSLATE_NOOP("TBarCommandLine", "設定を通常の場所ではなく FILE から読みます。")),
      QStringLiteral("FILE"));
  for (const QCommandLineOption* o :
       {&help, &bar, &iface, &interval, &bits, &bytes, &unit, &once, &formatOption, &config})
    parser.addOption(*o);

  TBarCommandLine result;
  const auto error = [&](const QString& what) {
    result.Action = TBarCommandLine::TAction::Error;
    // The feed's options are listed by the feed's own help.
    result.Text = BarTr(QT_TRANSLATE_NOOP("TBarCommandLine", "%1: %2 ('%1 --bar --help' を参照)"))
                      .arg(kProgram, what);
    return result;
  };
  const bool parsed = parser.parse(arguments);
  const QString file = ConfigValue(parser, config);
  result.ConfigFile = ConfigPath(file);
  if (!parsed)
    return error(ParseRefusal(
        parser, arguments,
        {QStringLiteral("bar"), QStringLiteral("interface"), QStringLiteral("interval"),
         QStringLiteral("unit"), QStringLiteral("format"), QStringLiteral("config")}));
  if (!parser.positionalArguments().isEmpty())
    return error(Tr("TCommandLine", QT_TRANSLATE_NOOP("TCommandLine", "余分な引数 '%1'。"))
                     .arg(parser.positionalArguments()[0]));
  // "--bar --help" asks for this help: the parser takes "--help" for the
  // format.
  const bool helpAsFormat = parser.isSet(bar) && (parser.value(bar) == QLatin1String("--help") ||
                                                  parser.value(bar) == QLatin1String("-h"));
  if (parser.isSet(help) || helpAsFormat) {
    result.Action = TBarCommandLine::TAction::Help;
    QString text = parser.helpText();
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    if (lineEnd > 0)
      text.replace(
          0, lineEnd,
          BarTr(QT_TRANSLATE_NOOP("TBarCommandLine", "使い方: %1 --bar FORMAT [オプション]"))
              .arg(kProgram));
    result.Text = text;
    return result;
  }
  if (!parser.isSet(bar))
    return error(BarTr(QT_TRANSLATE_NOOP("TBarCommandLine", "'--bar FORMAT' がありません。")));
  const QString format = parser.value(bar);
  const std::optional<TBarFormat> chosen = ParseBarFormat(format.toStdString());
  if (!chosen)
    return error(BarTr(QT_TRANSLATE_NOOP("TBarCommandLine",
                                         "不明な形式 '%1' (waybar、i3bar、plain のいずれか)。"))
                     .arg(format));
  result.Format = *chosen;
  if (parser.isSet(iface)) {
    const QString name = parser.value(iface);
    if (name.isEmpty())
      return error(BarTr(QT_TRANSLATE_NOOP("TBarCommandLine", "'--interface' の値が空です。")));
    const std::optional<std::string> bytes = raw.empty() ? std::nullopt : RawInterfaceValue(raw);
    result.Interface = bytes ? *bytes : QFile::encodeName(name).toStdString();
    // A typo of a ':' name would otherwise follow the default route unseen.
    if (IsReservedAdapterName(result.Interface) && !IsKnownReservedName(result.Interface))
      return error(BarTr(QT_TRANSLATE_NOOP("TBarCommandLine",
                                           "'--interface' の値 '%1' は不明な名前です "
                                           "(':' で始まる名前は :physical だけです)。"))
                       .arg(QString::fromStdString(PrintableName(result.Interface))));
  }
  if (parser.isSet(interval)) {
    bool number = false;
    const QString value = parser.value(interval);
    const qlonglong ms = value.toLongLong(&number);
    if (!number || ms < kBarMinInterval || ms > kBarMaxInterval)
      return error(BarTr(QT_TRANSLATE_NOOP(
                             "TBarCommandLine",
                             "'--interval' の値 '%1' は 100 から 3600000 の整数ではありません。"))
                       .arg(value));
    result.Interval = static_cast<std::int32_t>(ms);
  }
  if (parser.isSet(bits) && parser.isSet(bytes))
    return error(BarTr(
        QT_TRANSLATE_NOOP("TBarCommandLine", "'--bits' と '--bytes' は同時に指定できません。")));
  if (parser.isSet(bits)) result.Bits = true;
  if (parser.isSet(bytes)) result.Bits = false;
  if (parser.isSet(unit)) {
    const QString value = parser.value(unit);
    const std::optional<TRateUnit> pinned = ParseBarUnit(value.toStdString());
    if (!pinned)
      return error(BarTr(QT_TRANSLATE_NOOP("TBarCommandLine",
                                           "不明な単位 '%1' (auto、k、M、G のいずれか)。"))
                       .arg(value));
    result.Unit = *pinned;
  }
  result.Once = parser.isSet(once);
  if (parser.isSet(formatOption)) {
    const QString value = parser.value(formatOption);
    result.Template = value.toStdString();
    if (value.isEmpty())
      return error(BarTr(QT_TRANSLATE_NOOP("TBarCommandLine", "'--format' の値が空です。")));
    if (const std::optional<std::string> bad = BarTemplateError(result.Template))
      return error(BarTr(QT_TRANSLATE_NOOP("TBarCommandLine",
                                           "'--format' の '%1' は使えません (使えるのは "
                                           "{down} {up} {total} {today} {today_down} "
                                           "{today_up} {month} {interface} {state})。"))
                       .arg(QString::fromStdString(*bad)));
  }
  if (parser.isSet(config))
    if (const std::optional<QString> why = ConfigRefusal(file)) return error(*why);
  return result;
}
