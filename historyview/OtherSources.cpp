// SPDX-License-Identifier: MIT
#include "historyview/OtherSources.h"

#include <QCoreApplication>
#include <QTextDocument>

namespace {

// Joins program names with commas and puts them into one translated sentence, chosen by which of
// the two lists holds anything.
QString Names(const std::vector<std::string>& names) {
  QStringList list;
  for (const std::string& name : names) list << QString::fromStdString(name);
  return list.join(QStringLiteral(", "));
}

}  // namespace

QString OtherSourcesText(const std::vector<std::string>& udp,
                         const std::vector<std::string>& closed) {
  // Both names go into a single arg call, so a program name that itself contains %2 is not
  // substituted again.
  if (!udp.empty() && !closed.empty())
    return QCoreApplication::translate("TOtherSources",
                                       "その他: %1 の UDP と %2 の閉じた接続を含む")
        .arg(Names(udp), Names(closed));
  if (!udp.empty())
    return QCoreApplication::translate("TOtherSources", "その他: %1 の UDP を含む").arg(Names(udp));
  if (!closed.empty())
    return QCoreApplication::translate("TOtherSources", "その他: %1 の閉じた接続を含む")
        .arg(Names(closed));
  return {};
}

QString PlainTip(const QString& text) {
  // Markup characters are escaped, and normal white space lets a long line wrap.
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
