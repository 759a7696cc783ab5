// SPDX-License-Identifier: MIT
#include "ui/SharedOptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "ui/OptionAsTyped.h"

namespace {

// Picks the settings file out of a parsed command line and words the refusals. Its own messages
// are translated in the context "TCommandLine", while ParseRefusal falls back on the parser's
// text.
QString Tr(const char* text) {
  return QCoreApplication::translate("TCommandLine", text);
}

}  // namespace

QString ConfigValue(const QCommandLineParser& parser, const QCommandLineOption& config) {
  const QStringList files = parser.values(config);
  // Given twice, the later --config wins; constLast needs a list that is not empty.
  return files.isEmpty() ? QString() : files.constLast();
}

std::string ConfigPath(const QString& file) {
  if (file.isEmpty() || QFileInfo(file).isDir()) return {};
  return QFile::encodeName(file).toStdString();
}

// A file that does not exist is not refused, as isDir is false for it.
std::optional<QString> ConfigRefusal(const QString& file) {
  if (file.isEmpty()) return Tr(QT_TRANSLATE_NOOP("TCommandLine", "'--config' の値が空です。"));
  if (QFileInfo(file).isDir())
    return Tr(QT_TRANSLATE_NOOP("TCommandLine",
                                "'%1' はフォルダーで、設定ファイルではありません。"))
        .arg(file);
  return std::nullopt;
}

QString ParseRefusal(const QCommandLineParser& parser, const QStringList& arguments,
                     std::initializer_list<QString> valueOptions) {
  if (!parser.unknownOptionNames().isEmpty())
    return Tr(QT_TRANSLATE_NOOP("TCommandLine", "不明なオプション '%1'。"))
        .arg(OptionAsTyped(arguments, parser.unknownOptionNames().constFirst()));
  const QString last = arguments.isEmpty() ? QString() : arguments.constLast();
  // Only the last word can lack its value, since the parser takes a following word as the value.
  // "--config=" does not match here.
  for (const QString& name : valueOptions)
    if (last == QStringLiteral("--") + name || last == QStringLiteral("-") + name)
      return Tr(QT_TRANSLATE_NOOP("TCommandLine", "'%1' の後に値がありません。")).arg(last);
  return parser.errorText();
}
