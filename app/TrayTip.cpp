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

std::optional<QString> TTrayTipFollower::Follow(const char* name, std::int64_t rateIn,
                                                std::int64_t rateOut, bool unitBps,
                                                const QString& today) {
  if (name == nullptr) name = "";
  if (rateIn == FParts.RateIn && rateOut == FParts.RateOut && unitBps == FParts.UnitBps &&
      FName == name && today == FParts.Today)
    return std::nullopt;
  if (FName != name) {
    FName = name;
    FParts.Interface = QString::fromUtf8(name);
  }
  FParts.RateIn = rateIn;
  FParts.RateOut = rateOut;
  FParts.UnitBps = unitBps;
  FParts.Today = today;
  QString text = TrayTipText(FParts);
  if (text == FText) return std::nullopt;
  FText = text;
  return text;
}
