// SPDX-License-Identifier: MIT
#include "tick/TrayTip.h"

#include <QCoreApplication>
#include <QStringList>

#include "core/NameText.h"
#include "core/RateText.h"

namespace {

QString RatesLine(const QString& name, std::int64_t in, std::int64_t out, bool unitBps) {
  return name + QStringLiteral(" ↓ ") + QString::fromStdString(RateText(in, unitBps)) +
         QStringLiteral(" ↑ ") + QString::fromStdString(RateText(out, unitBps));
}

// "Zindrel — NAME ↓ … ↑ …": filled in one pass, so a name that holds "%2"
// stays as it is. Built on every tick that moves the figures, so straight
// from Qt's strings.
QString TitledRates(const QString& name, std::int64_t in, std::int64_t out, bool unitBps) {
  return QCoreApplication::translate("TrayTip", "Zindrel — %1 ↓ %2 ↑ %3")
      .arg(name, QString::fromStdString(RateText(in, unitBps)),
           QString::fromStdString(RateText(out, unitBps)));
}

}  // namespace

QString SettingsFileName(const QString& absolutePath, const QString& home) {
  QString h = home;
  while (h.size() > 1 && h.endsWith(QLatin1Char('/'))) h.chop(1);
  if (!h.isEmpty() && h != QLatin1String("/") && absolutePath.startsWith(h + QLatin1Char('/')))
    return QLatin1Char('~') + absolutePath.mid(h.size());
  return absolutePath;
}

// The trays Zindrel docks into (StatusNotifierItem, XEmbed) take a tip of
// any length: the whole text is given.
QString TrayTipText(const TTrayTipParts& parts) {
  const QString notice = parts.NetworkFollowed
                             ? QString()
                             : QCoreApplication::translate("TrayTip", "回線の変化を追えず");
  const QString tag =
      parts.Settings.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(parts.Settings);
  QString text;
  if (parts.Group) {
    text = tag + TitledRates(QCoreApplication::translate("TrayTip", "物理合計"), parts.RateIn,
                             parts.RateOut, parts.UnitBps);
    for (const TTrayTipMember& m : parts.Members)
      text += QLatin1Char('\n') + RatesLine(m.Name, m.RateIn, m.RateOut, parts.UnitBps);
  } else if (parts.Interface.isEmpty()) {
    text = tag + QStringLiteral("Zindrel");
  } else {
    text = tag + TitledRates(parts.Interface, parts.RateIn, parts.RateOut, parts.UnitBps);
  }
  for (const QString& line : {parts.Detail, notice, parts.Today})
    if (!line.isEmpty()) text += QLatin1Char('\n') + line;
  return text;
}

void TTrayTipFollower::SetNetworkFollowed(bool followed) {
  FNetworkFollowed = followed;
}

void TTrayTipFollower::SetSettingsName(const QString& name) {
  FSettings = name;
}

std::optional<QString> TTrayTipFollower::FollowGroup(const std::vector<TMemberRates>& members,
                                                     std::int64_t rateIn, std::int64_t rateOut,
                                                     bool unitBps, const QString& today) {
  if (FParts.Group && members == FMembers && SameFigures(rateIn, rateOut, unitBps, today))
    return std::nullopt;
  FMembers = members;
  FParts.Group = true;
  FParts.Detail.clear();
  FParts.Members.clear();
  for (const TMemberRates& m : members)
    FParts.Members.push_back({QString::fromStdString(PrintableName(m.Name)), m.RateIn, m.RateOut});
  return Compose(rateIn, rateOut, unitBps, today);
}

bool TTrayTipFollower::SameFigures(std::int64_t rateIn, std::int64_t rateOut, bool unitBps,
                                   const QString& today) const {
  return rateIn == FParts.RateIn && rateOut == FParts.RateOut && unitBps == FParts.UnitBps &&
         today == FParts.Today && FNetworkFollowed == FParts.NetworkFollowed &&
         FSettings == FParts.Settings;
}

std::optional<QString> TTrayTipFollower::Compose(std::int64_t rateIn, std::int64_t rateOut,
                                                 bool unitBps, const QString& today) {
  FParts.RateIn = rateIn;
  FParts.RateOut = rateOut;
  FParts.UnitBps = unitBps;
  FParts.Today = today;
  FParts.NetworkFollowed = FNetworkFollowed;
  FParts.Settings = FSettings;
  QString text = TrayTipText(FParts);
  if (text == FText) return std::nullopt;
  FText = text;
  return text;
}

std::optional<QString> TTrayTipFollower::Follow(const char* name, std::int64_t rateIn,
                                                std::int64_t rateOut, bool unitBps,
                                                const QString& today) {
  if (name == nullptr) name = "";
  if (!FParts.Group && FName == name && SameFigures(rateIn, rateOut, unitBps, today))
    return std::nullopt;
  if (FName != name) {
    FName = name;
    FParts.Interface = QString::fromStdString(PrintableName(name));
  }
  FParts.Group = false;
  FParts.Detail.clear();
  FParts.Members.clear();
  FMembers.clear();
  return Compose(rateIn, rateOut, unitBps, today);
}

std::optional<QString> TTrayTipFollower::FollowDetailed(const QString& label, const QString& detail,
                                                        std::int64_t rateIn, std::int64_t rateOut,
                                                        bool unitBps, const QString& today) {
  if (!FParts.Group && FParts.Interface == label && FParts.Detail == detail &&
      SameFigures(rateIn, rateOut, unitBps, today))
    return std::nullopt;
  FName.clear();
  FParts.Interface = label;
  FParts.Detail = detail;
  FParts.Group = false;
  FParts.Members.clear();
  FMembers.clear();
  return Compose(rateIn, rateOut, unitBps, today);
}
