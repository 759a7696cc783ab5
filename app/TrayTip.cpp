#include "app/TrayTip.h"

#include <QCoreApplication>

#include "core/RateText.h"

QString TrayTipText(const TTrayTipParts& parts) {
  if (parts.Interface.isEmpty())
    return parts.Today.isEmpty() ? QStringLiteral("Zindrel")
                                 : QStringLiteral("Zindrel\n") + parts.Today;
  const std::string in = RateText(parts.RateIn, parts.UnitBps);
  const std::string out = RateText(parts.RateOut, parts.UnitBps);
  // Filled in one pass: a name that holds "%2" stays as it is. Built on
  // every tick that moves the figures, so straight from Qt's strings.
  const QString rates =
      QCoreApplication::translate("TrayTip", "Zindrel — %1 ↓ %2 ↑ %3")
          .arg(parts.Interface, QString::fromStdString(in), QString::fromStdString(out));
  if (parts.Today.isEmpty()) return rates;
  const QString whole = rates + QLatin1Char('\n') + parts.Today;
  if (whole.toUtf8().size() <= kTrayTipBytes) return whole;
  return parts.Interface + QStringLiteral(" ↓ ") + QString::fromStdString(in) +
         QStringLiteral(" ↑ ") + QString::fromStdString(out) + QLatin1Char('\n') + parts.Today;
}
