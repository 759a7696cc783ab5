#include "app/TrayTip.h"

#include <QCoreApplication>
#include <initializer_list>

#include "core/RateText.h"

namespace {

// The lines that are not empty, one below the other.
QString Lines(std::initializer_list<QString> lines) {
  QString text;
  for (const QString& line : lines) {
    if (line.isEmpty()) continue;
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += line;
  }
  return text;
}

bool Fits(const QString& text) {
  return text.toUtf8().size() <= kTrayTipBytes;
}

}  // namespace

QString TrayTipText(const TTrayTipParts& parts) {
  const QString notice = parts.NetworkFollowed
                             ? QString()
                             : QCoreApplication::translate("TrayTip", "回線の変化を追えず");
  if (parts.Interface.isEmpty()) return Lines({QStringLiteral("Zindrel"), notice, parts.Today});
  const std::string in = RateText(parts.RateIn, parts.UnitBps);
  const std::string out = RateText(parts.RateOut, parts.UnitBps);
  // Filled in one pass: a name that holds "%2" stays as it is. Built on
  // every tick that moves the figures, so straight from Qt's strings.
  const QString rates =
      QCoreApplication::translate("TrayTip", "Zindrel — %1 ↓ %2 ↑ %3")
          .arg(parts.Interface, QString::fromStdString(in), QString::fromStdString(out));
  if (notice.isEmpty() && parts.Today.isEmpty()) return rates;
  const QString whole = Lines({rates, notice, parts.Today});
  if (Fits(whole)) return whole;
  // Over the tray's bytes the title gives way first, then today's totals
  // (to the notice, which tells of something wrong).
  const QString bare = parts.Interface + QStringLiteral(" ↓ ") + QString::fromStdString(in) +
                       QStringLiteral(" ↑ ") + QString::fromStdString(out);
  const QString untitled = Lines({bare, notice, parts.Today});
  if (notice.isEmpty() || Fits(untitled)) return untitled;
  return Lines({bare, notice});
}

void TTrayTipFollower::SetNetworkFollowed(bool followed) {
  FNetworkFollowed = followed;
}

std::optional<QString> TTrayTipFollower::Follow(const char* name, std::int64_t rateIn,
                                                std::int64_t rateOut, bool unitBps,
                                                const QString& today) {
  if (name == nullptr) name = "";
  if (rateIn == FParts.RateIn && rateOut == FParts.RateOut && unitBps == FParts.UnitBps &&
      FName == name && today == FParts.Today && FNetworkFollowed == FParts.NetworkFollowed)
    return std::nullopt;
  if (FName != name) {
    FName = name;
    FParts.Interface = QString::fromUtf8(name);
  }
  FParts.RateIn = rateIn;
  FParts.RateOut = rateOut;
  FParts.UnitBps = unitBps;
  FParts.Today = today;
  FParts.NetworkFollowed = FNetworkFollowed;
  QString text = TrayTipText(FParts);
  if (text == FText) return std::nullopt;
  FText = text;
  return text;
}
