// SPDX-License-Identifier: MIT
#include "appsview/AppWatch.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

#include "core/Settings.h"
#include "history/LocalCalendar.h"
#include "historyview/HistoryKeeper.h"
#include "netwatch/StatsLibrary.h"
#include "tick/MeterTick.h"

namespace {

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t UtcSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TAppWatch::TAppWatch(std::unique_ptr<TAppTraffic> traffic, std::unique_ptr<ILinkSource> links,
                     TWatched watched, QObject* parent)
    : QObject(parent),
      FTraffic(std::move(traffic)),
      FLinks(std::move(links)),
      FWatched(std::move(watched)),
      FMonotonicMs(SteadyMs),
      FUtcSeconds(UtcSeconds),
      FTimer(new QTimer(this)) {
  FTimer->setInterval(kIntervalMs);
  connect(FTimer, &QTimer::timeout, this, &TAppWatch::Step);
}

TAppWatch::~TAppWatch() = default;

void TAppWatch::SetClocks(TClock monotonicMs, TClock utcSeconds) {
  FMonotonicMs = std::move(monotonicMs);
  FUtcSeconds = std::move(utcSeconds);
}

void TAppWatch::SetViewed(bool viewed) {
  FViewed = viewed;
  Update();
}

void TAppWatch::SetRecording(bool recording) {
  FRecording = recording;
  Update();
}

bool TAppWatch::Running() const {
  return FTimer->isActive();
}

// Started, it takes the baselines at once, so that the first second shows
// figures; stopped, it forgets them: the measuring costs nothing until the
// next start, which begins afresh.
void TAppWatch::Update() {
  const bool wanted = FViewed || FRecording;
  if (wanted == FTimer->isActive()) return;
  if (!wanted) {
    FTimer->stop();
    FTraffic->Reset();
    FFresh = true;
    FLast.clear();
    return;
  }
  FFresh = true;
  FTraffic->Reset();
  FTimer->start();
  Step();
}

void TAppWatch::Step() {
  const TWatchedInterfaces watched = FWatched();
  if (!FFresh && watched != FCurrent) {
    // Another interface: what the sockets did so far belongs to the old one.
    FTraffic->Reset();
    FFresh = true;
  }
  if (FFresh) {
    FCurrent = watched;
    FCounters.clear();
  }
  if (FLinks == nullptr) FLinks = MakeKernelLinkSource();
  // A dump that fails adds nothing; the next whole one spans both seconds.
  if (!FLinks->Read(FLinkList)) return;
  TInterfaceBytes moved;
  std::map<std::string, TCounters> counters;
  for (const TLink& link : FLinkList) {
    if (std::find(watched.Names.begin(), watched.Names.end(), link.Name) == watched.Names.end())
      continue;
    counters[link.Name] = {link.Received, link.Sent};
    const auto before = FCounters.find(link.Name);
    // A newcomer, or a counter that went down (the interface re-created),
    // starts from this reading.
    if (before == FCounters.end() || link.Received < before->second.Received ||
        link.Sent < before->second.Sent)
      continue;
    moved.Received += link.Received - before->second.Received;
    moved.Sent += link.Sent - before->second.Sent;
  }
  FCounters = std::move(counters);
  const std::int64_t now = FMonotonicMs();
  FLastIntervalMs = FFresh ? 0 : std::max<std::int64_t>(now - FLastMs, 1);
  FLastMs = now;
  FFresh = false;
  FLast = FTraffic->Sample(watched.Names, moved);

  const std::string day = LocalDateText(FUtcSeconds());
  if (day != FDay) {
    FDay = day;
    FToday.clear();
  }
  for (const TAppUse& row : FLast) {
    TTotals& today = FToday[row.Id];
    today.Received += row.Received;
    today.Sent += row.Sent;
  }
  if (FRecording && FRecord) FRecord(watched.Label, FLast);
  emit Sampled();
}

TAppWatch::TTotals TAppWatch::Today(const std::string& id) const {
  const auto it = FToday.find(id);
  return it == FToday.end() ? TTotals{} : it->second;
}

TWatchedInterfaces WatchedOf(const TMeterTick& tick) {
  TWatchedInterfaces watched;
  if (tick.AllPhysical()) {
    watched.Label = kAllPhysicalName;
    for (const TMemberRates& member : tick.Members()) watched.Names.push_back(member.Name);
    return watched;
  }
  const StatsLibrary::TInterfaceReading reading = StatsLibrary::Read(tick.Selection().Index());
  watched.Label = reading.Name;
  if (!reading.Name.empty()) watched.Names.push_back(reading.Name);
  return watched;
}

void RecordThrough(TAppWatch& watch, THistoryKeeper& keeper) {
  watch.SetRecord([&keeper](const std::string& label, const std::vector<TAppUse>& rows) {
    keeper.RecordApps(label, rows);
  });
  QObject::connect(&keeper, &THistoryKeeper::AppRecordingChanged, &watch,
                   [&watch](bool on) { watch.SetRecording(on); });
  watch.SetRecording(keeper.RecordingApps());
}
