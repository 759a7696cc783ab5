// SPDX-License-Identifier: MIT
#include "barfeed/BarFeed.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "core/NameText.h"
#include "core/RateText.h"
#include "history/ByteUnits.h"
#include "links/Links.h"
#include "router/RouterLoader.h"
#include "ui/Translations.h"

namespace {

QString Tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

QString Rate(std::int64_t bytesPerSecond, bool bits) {
  return QString::fromStdString(RateText(bytesPerSecond, bits));
}

QString Bytes(std::int64_t count) {
  return QString::fromStdString(FormatBytes(count));
}

const char* ActivityClass(TActivity activity) {
  switch (activity) {
    case TActivity::InOut:
      return "both";
    case TActivity::In:
      return "in";
    case TActivity::Out:
      return "out";
    case TActivity::Idle:
      break;
  }
  return "idle";
}

}  // namespace

TSettingsLocation BarSettingsLocation(const std::string& configOption) {
  std::error_code error;
  const std::string self = std::filesystem::canonical("/proc/self/exe", error).string();
  const std::string dir = error ? GetExeDir() : ExeDirOf(self);
  return ResolveSettingsLocation(CurrentSettingsEnvironment(dir + "/Zindrel", configOption));
}

TBarFeed::TBarFeed(TSettings settings, std::string interfaceOption, std::string historyPath,
                   TTrafficSampler::TClock clock, TWallClock wallClock)
    : FSettings(std::move(settings)),
      FInterfaceOption(std::move(interfaceOption)),
      FClock(clock ? std::move(clock) : TTrafficSampler::TClock([] {
        return std::chrono::steady_clock::now().time_since_epoch();
      })),
      FWallClock(wallClock ? std::move(wallClock) : TWallClock([] {
        return static_cast<std::int64_t>(std::time(nullptr));
      })),
      FReader(FClock),
      FHistory(std::move(historyPath)) {
  if (!FInterfaceOption.empty()) {
    FSettings.Adapter = 0;
    FSettings.AdapterName = FInterfaceOption;
  }
  TTrafficSampler& sampler = FReader.Sampler();
  sampler.SetMaxTransfer(FSettings.MaxTransferTotal, FSettings.MaxTransferIn,
                         FSettings.MaxTransferOut);
  sampler.SetUnitBits(FSettings.UnitBps);
  sampler.SetGraphWindow(kBarAutoScaleWindow, kBarAutoScaleWindow, kBarAutoScaleWindow);
}

bool TBarFeed::AllPhysical() const {
  return IsAllPhysical(FSettings.AdapterName);
}

bool TBarFeed::Router() const {
  return IsRouter(FSettings.AdapterName);
}

bool TBarFeed::Start() {
  if (Router()) {
    FReader.SetSource(LoadRouterSource(FSettings.Router, EffectiveInterval(FSettings.Interval)));
    FReader.Take(false, nullptr);
    return true;
  }
  TAdapterSelection& selection = FReader.Selection();
  selection.Choose(FSettings.Adapter, FSettings.AdapterName);
  selection.AdoptLegacyIndex();
  selection.Select();
  if (!FInterfaceOption.empty() && selection.Index() < 0) return false;
  if (AllPhysical()) FReader.RefreshPhysical(FSettings.ExcludedAdapters);
  FReader.Take(AllPhysical(), nullptr);
  return true;
}

// As the window does: a change elsewhere costs the watched interface
// nothing; another interface, or one re-created, starts a new measurement.
void TBarFeed::NetworkChanged() {
  // The router's own thread finds it again when it stops answering.
  if (Router()) return;
  TAdapterSelection& selection = FReader.Selection();
  const bool same = selection.Refresh();
  if (AllPhysical()) return FReader.RefreshPhysical(FSettings.ExcludedAdapters);
  if (!same) FReader.Sampler().Restart();
}

void TBarFeed::Restart() {
  FReader.Sampler().Restart();
  FReader.Take(AllPhysical(), nullptr);
}

void TBarFeed::ReadHistory(std::int64_t now) {
  const std::string of = AllPhysical() ? kAllPhysicalName : FReader.Reading().Name;
  if (FHistoryRead && of == FHistoryOf && now >= FHistoryReadAt &&
      now - FHistoryReadAt < kBarHistorySeconds)
    return;
  FHistoryRead = true;
  FHistoryReadAt = now;
  FHistoryOf = of;
  FFigures = AllPhysical()
                 ? FHistory.AllPhysical(FSettings.ExcludedAdapters, now)
                 : FHistory.Interface({FReader.Reading().Name, FReader.Reading().Address}, now);
  if (const std::optional<EZDError> problem = FHistory.TakeProblem())
    std::fprintf(stderr, "zindrel: %s\n", ErrorText(*problem).toLocal8Bit().constData());
}

std::string TBarFeed::Tooltip(const TTrafficSample& s) const {
  const bool bits = FSettings.UnitBps;
  QString name;
  if (AllPhysical())
    name =
        Tr("THistoryKeeper", QT_TRANSLATE_NOOP("THistoryKeeper", "すべての物理インターフェース"));
  else if (Router())
    name = Tr("TrayTip", "ルーター（インターネット）");
  else if (FReader.Reading().Name.empty())
    name = Tr("TBarFeed", QT_TRANSLATE_NOOP("TBarFeed", "インターフェースなし"));
  else
    name = QString::fromStdString(PrintableName(FReader.Reading().Name));
  QString tip = name + QStringLiteral(" ↓ ") + Rate(s.RateIn, bits) + QStringLiteral(" ↑ ") +
                Rate(s.RateOut, bits);
  if (Router()) {
    const TSourceReading& r = FReader.Reading();
    QString detail = QString::fromStdString(FReader.Source().Describe());
    if (r.State == TSourceState::NoData)
      detail += (detail.isEmpty() ? QString() : QStringLiteral(": ")) +
                (r.Problem ? ErrorText(*r.Problem) : QString());
    else if (r.State == TSourceState::Down)
      detail += QStringLiteral(": ") + Tr("TrayTip", "WAN のリンクが切れています");
    if (!detail.isEmpty()) tip += QLatin1Char('\n') + detail;
  }
  if (AllPhysical())
    for (const TMemberRates& m : FReader.Members())
      tip += QStringLiteral("\n  ") + QString::fromStdString(PrintableName(m.Name)) +
             QStringLiteral(" ↓ ") + Rate(m.RateIn, bits) + QStringLiteral(" ↑ ") +
             Rate(m.RateOut, bits);
  if (FFigures) {
    const THistoryFigures& f = *FFigures;
    tip += QLatin1Char('\n') +
           Tr("THistoryKeeper", QT_TRANSLATE_NOOP("THistoryKeeper", "今日 ↓ %1 ↑ %2"))
               .arg(Bytes(f.Today.Received), Bytes(f.Today.Sent));
    tip += QLatin1Char('\n') + Tr("TBarFeed", QT_TRANSLATE_NOOP("TBarFeed", "今月 ↓ %1 ↑ %2"))
                                   .arg(Bytes(f.ThisMonth.Received), Bytes(f.ThisMonth.Sent));
    if (f.AllowanceUsed && f.AllowanceLimit) {
      // Truncated, as the level is: 79.9 % reads 79 and no warning.
      const auto percent =
          static_cast<std::int64_t>(100.0L * static_cast<long double>(*f.AllowanceUsed) /
                                    static_cast<long double>(*f.AllowanceLimit));
      tip += QLatin1Char('\n') +
             Tr("TBarFeed", QT_TRANSLATE_NOOP("TBarFeed", "今期の上限 %2 のうち %1 を使用 (%3 %)"))
                 .arg(Bytes(*f.AllowanceUsed), Bytes(*f.AllowanceLimit), QString::number(percent));
    }
  }
  return tip.toStdString();
}

// The group is there while it has a member; one interface, while the
// library lists it, down as the kernel says.
TLinkState TBarFeed::State() const {
  if (AllPhysical()) return FReader.PhysicalNames().empty() ? TLinkState::Gone : TLinkState::Up;
  // The router tells its WAN link's state itself; it has no sysfs entry here.
  if (Router())
    return FReader.Reading().State == TSourceState::Down ? TLinkState::Down : TLinkState::Up;
  const std::string& name = FReader.Reading().Name;
  if (name.empty()) return TLinkState::Gone;
  // A kernel name has no '/'; "." and ".." are no interface.
  if (name.find('/') != std::string::npos || name == "." || name == "..") return TLinkState::Up;
  std::ifstream in("/sys/class/net/" + name + "/operstate");
  std::string operstate;
  if (!std::getline(in, operstate)) return TLinkState::Up;
  return LinkStateFromOperState(operstate);
}

TBarUpdate TBarFeed::Update() {
  const TTrafficSample s = FReader.Take(AllPhysical(), nullptr);
  ReadHistory(FWallClock());
  TBarUpdate update;
  const bool bits = FSettings.UnitBps;
  const TLinkState state = State();
  if (FTemplate.empty()) {
    update.Text = BarRatesText(s.RateIn, s.RateOut, bits, FUnit);
    update.ShortText = BarShortText(s.RateIn, s.RateOut, bits, FUnit);
  } else {
    TBarFields fields;
    fields.Down = s.RateIn;
    fields.Up = s.RateOut;
    fields.Bits = bits;
    fields.Unit = FUnit;
    if (FFigures) {
      fields.TodayDown = FFigures->Today.Received;
      fields.TodayUp = FFigures->Today.Sent;
      fields.Month = FFigures->ThisMonth.Received + FFigures->ThisMonth.Sent;
    }
    fields.Interface = AllPhysical() ? "physical" : FReader.Reading().Name;
    fields.State = state;
    update.Text = FillBarTemplate(FTemplate, fields, true);
    update.ShortText = FillBarTemplate(FTemplate, fields, false);
  }
  update.Tooltip = Tooltip(s);
  // A link down or gone is not idle: it says so.
  update.Classes.push_back(state == TLinkState::Up ? ActivityClass(s.Activity)
                                                   : LinkStateName(state));
  // The allowance's last threshold is critical, any before it a warning.
  if (FFigures && FFigures->AllowancePastHighest)
    update.Classes.push_back("critical");
  else if (FFigures && FFigures->AllowanceLevel > 0)
    update.Classes.push_back("warning");
  update.Percentage = BarPercentage(s.UsageTotal);
  update.Instance = AllPhysical() ? "physical"
                    : Router()    ? "router"
                                  : PrintableName(FReader.Reading().Name);
  return update;
}
