#include "app/TrayTip.h"

#include <QCoreApplication>

#include "core/RateText.h"
#include "ui/Translations.h"

QString TrayTipText(const TTrayTipParts& parts) {
  if (parts.Interface.isEmpty()) return QStringLiteral("Zindrel");
  // Filled in one pass: a name that holds "%2" stays as it is.
  return TranslateMessage("TrayTip", QT_TRANSLATE_NOOP("TrayTip", "Zindrel — %1 ↓ %2 ↑ %3"),
                          {parts.Interface.toStdString(), RateText(parts.RateIn, parts.UnitBps),
                           RateText(parts.RateOut, parts.UnitBps)});
}
