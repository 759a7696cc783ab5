// SPDX-License-Identifier: MIT
#include "tick/TrayTip.h"

#include <QCoreApplication>
#include <QStringList>
#include <initializer_list>

#include "core/NameText.h"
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

// "[name] " for a settings file's name, a long one cut short: it is there to
// tell meters apart, and must leave room for the rates.
QString SettingsTag(const QString& name) {
  constexpr qsizetype kMostCharacters = 12;
  if (name.isEmpty()) return {};
  QString shown = name;
  if (shown.size() > kMostCharacters) {
    qsizetype cut = kMostCharacters - 1;
    if (shown[cut - 1].isHighSurrogate()) --cut;
    shown = shown.left(cut) + QChar(0x2026);
  }
  return QStringLiteral("[%1] ").arg(shown);
}

QString RatesLine(const QString& name, std::int64_t in, std::int64_t out, bool unitBps) {
  return name + QStringLiteral(" ↓ ") + QString::fromStdString(RateText(in, unitBps)) +
         QStringLiteral(" ↑ ") + QString::fromStdString(RateText(out, unitBps));
}

QString GroupTipText(const TTrayTipParts& parts, const QString& notice, const QString& tag) {
  const QString sum = QCoreApplication::translate("TrayTip", "物理合計");
  const QString bare = RatesLine(sum, parts.RateIn, parts.RateOut, parts.UnitBps);
  QStringList members;
  for (const TTrayTipMember& m : parts.Members)
    members << RatesLine(m.Name, m.RateIn, m.RateOut, parts.UnitBps);
  const auto text = [&](const QString& first, const QStringList& lines) {
    QString whole = tag + first;
    for (const QString& line : lines) whole += QLatin1Char('\n') + line;
    for (const QString& line : {notice, parts.Today})
      if (!line.isEmpty()) whole += QLatin1Char('\n') + line;
    return whole;
  };
  const auto fits = [](const QString& t) { return t.toUtf8().size() <= kTrayTipGroupBytes; };
  const QString titled =
      text(QCoreApplication::translate("TrayTip", "Zindrel — %1 ↓ %2 ↑ %3")
               .arg(sum, QString::fromStdString(RateText(parts.RateIn, parts.UnitBps)),
                    QString::fromStdString(RateText(parts.RateOut, parts.UnitBps))),
           members);
  if (fits(titled)) return titled;
  // The title first, then the last members, which an ellipsis stands for.
  QString untitled = text(bare, members);
  while (!fits(untitled) && !members.isEmpty()) {
    members.removeLast();
    untitled = text(bare, QStringList(members) << QString(QChar(0x2026)));
  }
  return untitled;
}

QString OneInterfaceTipText(const TTrayTipParts& parts, const QString& notice, const QString& tag) {
  if (parts.Interface.isEmpty())
    return Lines({tag + QStringLiteral("Zindrel"), notice, parts.Today});
  const std::string in = RateText(parts.RateIn, parts.UnitBps);
  const std::string out = RateText(parts.RateOut, parts.UnitBps);
  // Filled in one pass: a name that holds "%2" stays as it is. Built on
  // every tick that moves the figures, so straight from Qt's strings.
  const QString rates =
      QCoreApplication::translate("TrayTip", "Zindrel — %1 ↓ %2 ↑ %3")
          .arg(parts.Interface, QString::fromStdString(in), QString::fromStdString(out));
  if (tag.isEmpty() && notice.isEmpty() && parts.Today.isEmpty()) return rates;
  const QString whole = Lines({tag + rates, notice, parts.Today});
  if (Fits(whole)) return whole;
  // Over the tray's bytes the title gives way first, then today's totals
  // (to the notice, which tells of something wrong), then the settings name.
  const QString bare = parts.Interface + QStringLiteral(" ↓ ") + QString::fromStdString(in) +
                       QStringLiteral(" ↑ ") + QString::fromStdString(out);
  const QString untitled = Lines({tag + bare, notice, parts.Today});
  if (Fits(untitled) || (notice.isEmpty() && tag.isEmpty())) return untitled;
  const QString noToday = Lines({tag + bare, notice});
  if (tag.isEmpty() || Fits(noToday)) return noToday;
  return Lines({bare, notice});
}

}  // namespace

QString TrayTipText(const TTrayTipParts& parts) {
  const QString notice = parts.NetworkFollowed
                             ? QString()
                             : QCoreApplication::translate("TrayTip", "回線の変化を追えず");
  const QString tag = SettingsTag(parts.Settings);
  if (parts.Group) return GroupTipText(parts, notice, tag);
  return OneInterfaceTipText(parts, notice, tag);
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
  FParts.Members.clear();
  FMembers.clear();
  return Compose(rateIn, rateOut, unitBps, today);
}
