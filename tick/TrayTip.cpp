// SPDX-License-Identifier: MIT
#include "tick/TrayTip.h"

#include <QCoreApplication>
#include <QStringList>

#include "core/NameText.h"
#include "core/RateText.h"

namespace {

// The name is joined on, never used as a pattern, so a "%1" within it stays as it is. RateText is
// also what MemberTexts compares by, so members whose texts are equal give equal lines.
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

// With home "/home/a/", "/home/a/w/Z.ini" becomes "~/w/Z.ini", while "/home/ab/Z.ini" stays whole
// because the slash after the home folder is part of the match.
QString SettingsFileName(const QString& absolutePath, const QString& home) {
  // Trailing slashes go first, or the prefix built below would end in two and match nothing. The
  // loop leaves a lone "/" for the next test to turn down.
  QString h = home;
  while (h.size() > 1 && h.endsWith(QLatin1Char('/'))) h.chop(1);
  // An empty home would make the prefix "/" and put "~" before every absolute path.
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
  // The tag is joined to the finished text and not passed through another arg(), so a "%1" in the
  // file's name is not filled in.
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
  // An empty part adds no line break either, so the tip has no blank lines. For a group these
  // lines come after the members'.
  for (const QString& line : {parts.Detail, notice, parts.Today})
    if (!line.isEmpty()) text += QLatin1Char('\n') + line;
  return text;
}

// The texts of the parts as they start: a first tick of no interface and
// no traffic reads as the tip already set.
TTrayTipFollower::TTrayTipFollower()
    : FInText(RateText(FParts.RateIn, FParts.UnitBps)),
      FOutText(RateText(FParts.RateOut, FParts.UnitBps)) {}

// Kept outside FParts until Compose copies it: the difference makes SameOthers false, so the next
// Follow call gets past both the hold and the rates' comparison.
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
  // Three texts a member, in the members' order: two members give six. FollowGroup compares the
  // whole list at once.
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
  // The same members (by name, in order) with other rates are rates alone.
  bool sameMembers = FParts.Group && FMembers.size() == members.size();
  // The sizes were compared first, so the index stays within both lists. The same members in
  // another order count as a change and are not held back.
  for (std::size_t i = 0; sameMembers && i < members.size(); ++i)
    sameMembers = FMembers[i].Name == members[i].Name;
  // Decided before any rate is formatted, so a tick within the hold costs only comparisons. That
  // early return stores nothing: the texts kept remain those of the last figures taken, and the
  // first tick after the hold is compared with them.
  const bool others = sameMembers && SameOthers(unitBps, today);
  // Rates alone wait for the hold to end: nothing to write meanwhile.
  if (others && Holding(now)) return std::nullopt;
  const std::string in = RateText(rateIn, unitBps), out = RateText(rateOut, unitBps);
  std::vector<std::string> texts = MemberTexts(members, unitBps);
  if (others && SameRates(in, out) && texts == FMemberTexts) return std::nullopt;
  FMembers = members;
  FMemberTexts = std::move(texts);
  FInText = in;
  FOutText = out;
  // FName and FParts.Interface are left alone: TrayTipText ignores the interface for a group, and
  // a return to the same name in Follow need not convert it again.
  FParts.Group = true;
  FParts.Detail.clear();
  FParts.Members.clear();
  for (const TMemberRates& m : members)
    FParts.Members.push_back({QString::fromStdString(PrintableName(m.Name)), m.RateIn, m.RateOut});
  return Compose(rateIn, rateOut, unitBps, today, now);
}

bool TTrayTipFollower::SameOthers(bool unitBps, const QString& today) const {
  return unitBps == FParts.UnitBps && today == FParts.Today &&
         FNetworkFollowed == FParts.NetworkFollowed && FSettings == FParts.Settings;
}

// A tip shown at 5.0 s holds back rates at 5.9 s but not at 6.0 s. Without a time now, or with
// none kept from the last tip, nothing is held; nor is it when now lies before that tip.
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
  // Figures can change without the text changing: with no interface the rates are not shown, so
  // other rates still read "Zindrel". FShownAt then stays, and the hold goes on counting from the
  // last tip handed out.
  if (text == FText) return std::nullopt;
  FText = text;
  // Empty when the caller gave no time, which also ends any hold from an earlier tip.
  FShownAt = now;
  return text;
}

std::optional<QString> TTrayTipFollower::Follow(const char* name, std::int64_t rateIn,
                                                std::int64_t rateOut, bool unitBps,
                                                const QString& today,
                                                std::optional<std::chrono::nanoseconds> now) {
  // The comparisons with FName below need a real string; a null pointer there would be undefined
  // behaviour.
  if (name == nullptr) name = "";
  // After a group or a detail line this is false, so a switch of source is told at once, even
  // within the hold.
  const bool others =
      !FParts.Group && FParts.Detail.isEmpty() && FName == name && SameOthers(unitBps, today);
  if (others && Holding(now)) return std::nullopt;
  const std::string in = RateText(rateIn, unitBps), out = RateText(rateOut, unitBps);
  if (others && SameRates(in, out)) return std::nullopt;
  // Conversion is skipped for a steady name; FName holds the raw name, FParts.Interface its
  // printable form.
  if (FName != name) {
    FName = name;
    FParts.Interface = QString::fromStdString(PrintableName(name));
  }
  FInText = in;
  FOutText = out;
  FParts.Group = false;
  FParts.Detail.clear();
  FParts.Members.clear();
  FMembers.clear();
  FMemberTexts.clear();
  return Compose(rateIn, rateOut, unitBps, today, now);
}

std::optional<QString> TTrayTipFollower::FollowDetailed(
    const QString& label, const QString& detail, std::int64_t rateIn, std::int64_t rateOut,
    bool unitBps, const QString& today, std::optional<std::chrono::nanoseconds> now) {
  // An empty FName tells a label from an interface of the same name shown by Follow, which would
  // have left its name there.
  const bool others = !FParts.Group && FName.empty() && FParts.Interface == label &&
                      FParts.Detail == detail && SameOthers(unitBps, today);
  if (others && Holding(now)) return std::nullopt;
  const std::string in = RateText(rateIn, unitBps), out = RateText(rateOut, unitBps);
  if (others && SameRates(in, out)) return std::nullopt;
  // FParts.Interface is about to hold the label. Were "eth0" still kept here, a later Follow of
  // "eth0" would skip the conversion and go on showing the label.
  FName.clear();
  FInText = in;
  FOutText = out;
  FParts.Interface = label;
  FParts.Detail = detail;
  FParts.Group = false;
  FParts.Members.clear();
  FMembers.clear();
  FMemberTexts.clear();
  return Compose(rateIn, rateOut, unitBps, today, now);
}
