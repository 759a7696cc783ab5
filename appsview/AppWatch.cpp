// SPDX-License-Identifier: MIT
#include "appsview/AppWatch.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/Settings.h"
#include "history/LocalCalendar.h"
#include "historyview/HistoryKeeper.h"
#include "netwatch/StatsLibrary.h"
#include "tick/MeterTick.h"

namespace {

std::int64_t UtcSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TAppWatch::TAppWatch(std::unique_ptr<TAppTraffic> traffic, std::unique_ptr<ILinkSource> links,
                     TWatched watched, QObject* parent)
    : QObject(parent),
      FSampler(std::move(traffic), std::move(links)),
      FWatched(std::move(watched)),
      FUtcSeconds(UtcSeconds) {}

// Stops the sampler first, because its callback captures this, and FSampler, declared before the
// other members, is destroyed after them.
TAppWatch::~TAppWatch() {
  FSampler.Stop();
}

void TAppWatch::SetClocks(TClock monotonicMs, TClock utcSeconds) {
  FSampler.SetClock(std::move(monotonicMs));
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

// Started, it takes the baselines at once, so that the first second shows
// figures; stopped, it forgets them: the measuring costs nothing until the
// next start, which begins afresh.
void TAppWatch::Update() {
  // Either reason is enough. Closing the window while the history still records leaves wanted
  // equal to FRunning, so the run goes on undisturbed.
  const bool wanted = FViewed || FRecording;
  if (wanted == FRunning) return;
  FRunning = wanted;
  // Counts stops as well as starts: a first run is 1, its stop makes 2, the next start 3, so a
  // late interval tagged 1 matches neither.
  ++FRun;
  if (!wanted) {
    FSampler.Stop();
    FSampler.Reset();
    // FToday is kept, so the day's totals carry on when the watch starts again.
    FLast.clear();
    return;
  }
  FSampler.SetWatched(FWatched());
  if (FManual) {
    FSampler.Reset();
    Step();
    return;
  }
  const std::uint64_t run = FRun;
  FSampler.Start([this, run](TAppInterval interval) {
    // Posted to this object's thread, so FRun, FLast and FToday are touched there only and need no
    // lock. Qt drops the posted call if this object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, run, interval = std::move(interval)]() mutable {
          if (run == FRun) Receive(std::move(interval));
        },
        Qt::QueuedConnection);
  });
}

void TAppWatch::Step() {
  FSampler.SetWatched(FWatched());
  Receive(FSampler.Interval());
}

void TAppWatch::Receive(TAppInterval interval) {
  // The next interval watches what the meter shows now.
  if (!FManual) FSampler.SetWatched(FWatched());
  // A dump of the links that failed adds nothing; the next spans both.
  if (interval.Rows.empty()) return;
  FLast = std::move(interval.Rows);
  FLastIntervalMs = interval.IntervalMs;

  // The day is taken on arrival and checked before adding, so an interval that spans midnight
  // counts wholly towards the new day.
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
  // The rows were moved into FLast, so they are passed from there. The label is the interval's
  // own, as FWatched may already name another interface.
  if (FRecording && FRecord) FRecord(interval.Label, FLast);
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
  // Without a name the list stays empty, rather than holding an empty entry.
  if (!reading.Name.empty()) watched.Names.push_back(reading.Name);
  return watched;
}

// The keeper is captured by reference, so it must outlive the watch's use of this callback.
void RecordThrough(TAppWatch& watch, THistoryKeeper& keeper) {
  watch.SetRecord([&keeper](const std::string& label, const std::vector<TAppUse>& rows) {
    keeper.RecordApps(label, rows);
  });
  QObject::connect(&keeper, &THistoryKeeper::AppRecordingChanged, &watch,
                   [&watch](bool on) { watch.SetRecording(on); });
  // The signal tells of changes only, so the present state is applied here, after SetRecord, since
  // in manual mode this call may already deliver an interval.
  watch.SetRecording(keeper.RecordingApps());
}
