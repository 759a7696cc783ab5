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

// The texts of the parts as they start: a first tick of no interface and
// no traffic reads as the tip already set.
TTrayTipFollower::TTrayTipFollower()
    : FInText(RateText(FParts.RateIn, FParts.UnitBps)),
      FOutText(RateText(FParts.RateOut, FParts.UnitBps)) {}

void TTrayTipFollower::SetNetworkFollowed(bool followed) {
  FNetworkFollowed = followed;
}

void TTrayTipFollower::SetSettingsName(const QString& name) {
  FSettings = name;
}

namespace {

// Each member's name and rates as the tip shows them.
std::vector<std::string> MemberTexts(const std::vector<TMemberRates>& members, bool unitBps) {
  std::vector<std::string> texts;
  texts.reserve(members.size() * 3);
  for (const TMemberRates& m : members) {
    texts.push_back(m.Name);
    texts.push_back(RateText(m.RateIn, unitBps));
    texts.push_back(RateText(m.RateOut, unitBps));
  }
  return texts;
}

}  // namespace

std::optional<QString> TTrayTipFollower::FollowGroup(const std::vector<TMemberRates>& members,
                                                     std::int64_t rateIn, std::int64_t rateOut,
                                                     bool unitBps, const QString& today,
                                                     std::optional<std::chrono::nanoseconds> now) {
  const std::string in = RateText(rateIn, unitBps), out = RateText(rateOut, unitBps);
  std::vector<std::string> texts = MemberTexts(members, unitBps);
  // The same members (by name, in order) with other rates are rates alone.
  bool sameMembers = FParts.Group && FMembers.size() == members.size();
  for (std::size_t i = 0; sameMembers && i < members.size(); ++i)
    sameMembers = FMembers[i].Name == members[i].Name;
  const bool others = sameMembers && SameOthers(unitBps, today);
  if (others && SameRates(in, out) && texts == FMemberTexts) return std::nullopt;
  if (others && Holding(now)) return std::nullopt;
  FMembers = members;
  FMemberTexts = std::move(texts);
  FInText = in;
  FOutText = out;
  FParts.Group = true;
  FParts.Members.clear();
  for (const TMemberRates& m : members)
    FParts.Members.push_back({QString::fromStdString(PrintableName(m.Name)), m.RateIn, m.RateOut});
  return Compose(rateIn, rateOut, unitBps, today, now);
}

bool TTrayTipFollower::SameOthers(bool unitBps, const QString& today) const {
  return unitBps == FParts.UnitBps && today == FParts.Today &&
         FNetworkFollowed == FParts.NetworkFollowed && FSettings == FParts.Settings;
}

bool TTrayTipFollower::Holding(std::optional<std::chrono::nanoseconds> now) const {
  return now && FShownAt && *now - *FShownAt < kTrayTipRatesHold && *now >= *FShownAt;
}

std::optional<QString> TTrayTipFollower::Compose(std::int64_t rateIn, std::int64_t rateOut,
                                                 bool unitBps, const QString& today,
                                                 std::optional<std::chrono::nanoseconds> now) {
  FParts.RateIn = rateIn;
  FParts.RateOut = rateOut;
  FParts.UnitBps = unitBps;
  FParts.Today = today;
  FParts.NetworkFollowed = FNetworkFollowed;
  FParts.Settings = FSettings;
  QString text = TrayTipText(FParts);
  if (text == FText) return std::nullopt;
  FText = text;
  FShownAt = now;
  return text;
}

std::optional<QString> TTrayTipFollower::Follow(const char* name, std::int64_t rateIn,
                                                std::int64_t rateOut, bool unitBps,
                                                const QString& today,
                                                std::optional<std::chrono::nanoseconds> now) {
  if (name == nullptr) name = "";
  const std::string in = RateText(rateIn, unitBps), out = RateText(rateOut, unitBps);
  const bool others = !FParts.Group && FName == name && SameOthers(unitBps, today);
  if (others && SameRates(in, out)) return std::nullopt;
  if (others && Holding(now)) return std::nullopt;
  if (FName != name) {
    FName = name;
    FParts.Interface = QString::fromStdString(PrintableName(name));
  }
  FInText = in;
  FOutText = out;
  FParts.Group = false;
  FParts.Members.clear();
  FMembers.clear();
  FMemberTexts.clear();
  return Compose(rateIn, rateOut, unitBps, today, now);
}
