// SPDX-License-Identifier: MIT
#include "ui/OptionAsTyped.h"

// Checks each word up to a bare "--" against both dash forms, whole or followed by "=", so that
// "--days" is not found in "--daysx".
QString OptionAsTyped(const QStringList& arguments, const QString& name) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == QStringLiteral("--")) break;
    for (const QString& dashes : {QStringLiteral("--"), QStringLiteral("-")}) {
      const QString option = dashes + name;
      if (a == option || a.startsWith(option + QLatin1Char('='))) return option;
    }
  }
  return QStringLiteral("--") + name;
}
