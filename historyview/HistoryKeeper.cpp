// SPDX-License-Identifier: MIT
#include "historyview/HistoryKeeper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "history/Allowance.h"
#include "history/ByteUnits.h"
#include "history/HistorySummary.h"
#include "historyview/HistoryKeeperWorker.h"
#include "links/Links.h"
#include "ui/Translations.h"

// Runs the owning thread's side of the traffic history. Ticks add bytes to the shared totals under
// a short lock; requests set flags there and call Ask, and the worker thread takes them up in
// rounds and does the database work. Its findings return through Post as queued calls that become
// this object's signals. SetLinkSource, SetBoot and SetRole write shared fields without the lock,
// so they must come before Open starts the worker. At an ending, FlushAtEnd comes before
// destruction, which asks for no flush of its own.
int THistoryKeeper::FlushIntervalFromEnvironment() {
  const char* value = std::getenv("ZINDREL_HISTORY_FLUSH_MS");
  if (value == nullptr || *value == '\0') return kDefaultFlushMs;
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  // The whole text must be a number within range: "250ms" stops at the m and gives the default, as
  // does "50". A value too large for long comes back as the largest long and fails the upper
  // bound.
  if (*end != '\0' || ms < 100 || ms > 3'600'000) return kDefaultFlushMs;
  return static_cast<int>(ms);
}

std::string THistoryKeeper::BootIdPathFromEnvironment() {
  const char* value = std::getenv("ZINDREL_BOOT_ID_FILE");
  return value != nullptr && *value != '\0' ? value : kBootIdPath;
}

THistoryKeeper::THistoryKeeper(std::string databasePath, int flushIntervalMs, TClock clock,
                               QObject* parent)
    : QObject(parent),
      FPath(std::move(databasePath)),
      FClock(clock ? std::move(clock) : TClock([] {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
      })),
      FTimer(new QTimer(this)),
      FShared(std::make_shared<TShared>()) {
  // The worker gets its own copy of the clock, because a detached worker can outlive this object.
  FShared->Clock = FClock;
  SetBoot(BootIdPathFromEnvironment());
  // Tell calls this with the shared lock held, so the signals must be queued: a slot run directly
  // that called Writing or Today would lock the same mutex again.
  FShared->Post = [this](TShared::TResult result) {
    // Posted to this object's thread; Qt drops what is still queued when
    // the object goes.
    QMetaObject::invokeMethod(
        this,
        [this, result = std::move(result)] {
          switch (result.Kind) {
            case TShared::TResult::Message:
              FProblem = result.Text;
              // Set only around the emit, so MessageAtOpen means something just to slots that run
              // directly within it.
              FMessageAtOpen = result.AtOpen;
              emit Message(result.Text, result.Error);
              FMessageAtOpen = false;
              break;
            case TShared::TResult::Notify:
              emit Notify(result.Title, result.Text);
              break;
            case TShared::TResult::Changed:
              emit Changed();
              break;
            case TShared::TResult::Busy:
              // A keeper that does not wait for the lock is stopped before the signal, so its
              // slots already find Active false.
              if (!FShared->WaitForLock) Stop();
              emit Busy(result.Text);
              break;
            case TShared::TResult::Failed:
              Stop();
              FProblem = result.Text;
              FMessageAtOpen = true;
              emit Message(result.Text, true);
              FMessageAtOpen = false;
              break;
            case TShared::TResult::Writing:
              emit StartedWriting();
              break;
            case TShared::TResult::RecordApps:
              // For this kind, Error carries the stored on/off choice, not a failure. The signal
              // is left out when the choice is the one already known.
              if (FRecordingApps != result.Error) {
                FRecordingApps = result.Error;
                emit AppRecordingChanged(FRecordingApps);
              }
              break;
          }
        },
        Qt::QueuedConnection);
  };
  FTimer->setInterval(flushIntervalMs);
  connect(FTimer, &QTimer::timeout, this, &THistoryKeeper::Flush);
}

THistoryKeeper::~THistoryKeeper() {
  // The notifier goes before the socket it watches.
  delete FDeletionNotifier;
  FDeletions.reset();
  StopWorker();
}

void THistoryKeeper::StopWorker() {
  TShared& shared = *FShared;
  std::unique_lock lock(shared.Lock);
  // Tell checks and calls Post under this same lock, so once it is cleared here the worker can no
  // longer reach this object through the captured pointer.
  shared.Post = nullptr;
  // Without a call to Open there is no thread to stop.
  if (!shared.Worker.joinable()) return;
  // A worker an ending already gave up on is not waited for again, unless
  // it has come back since.
  const int timeoutMs = FAbandoned && shared.Asked != shared.Finished ? 0 : FEndWaitMs;
  shared.Quit = true;
  shared.Wake.notify_one();
  // Stopped is waited for because join has no time limit. The worker finishes the rounds already
  // asked before it heeds Quit.
  const bool stopped = shared.Done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                            [&] { return shared.Stopped; });
  lock.unlock();
  if (stopped) {
    shared.Worker.join();
  } else {
    // Stuck in the file system: it ends with the process and keeps the
    // shared state alive until then.
    shared.Worker.detach();
  }
}

void THistoryKeeper::SetLinkSource(std::unique_ptr<ILinkSource> source, TSysfsNet sysfs) {
  FShared->LinkSource = std::move(source);
  FShared->Sysfs = std::move(sysfs);
  FShared->LinkTraffic.Restart();
  // Makes the first dump compare the links with the stored counters before it becomes the
  // baseline.
  FShared->CaughtUp = false;
}

void THistoryKeeper::SetBoot(std::string bootIdPath, TClock bootClock) {
  FShared->BootIdPath = std::move(bootIdPath);
  FShared->BootClock = bootClock ? std::move(bootClock) : TClock(BootSecondsNow);
}

void THistoryKeeper::LinksDeleted() {
  FDeletions->Take(FDeleted);
  if (FDeleted.empty()) return;
  const std::int64_t now = FClock();
  TShared& shared = *FShared;
  // The worker's dumps change LinkTraffic and Recorder too, so the whole batch is counted under
  // the lock.
  std::lock_guard lock(shared.Lock);
  for (const TLink& link : FDeleted) shared.LinkTraffic.Deleted(link, now, shared.Recorder);
}

void THistoryKeeper::SetRole(TRole role) {
  TShared& shared = *FShared;
  shared.Announce = role == TRole::Meter;
  shared.ReadWhenBusy = role == TRole::Meter;
  // Decides what a busy history leads to: Reading, with the lock tried again at every poll, or
  // Failed.
  shared.WaitForLock = role != TRole::Recorder;
}

bool THistoryKeeper::Open() {
  TShared& shared = *FShared;
  shared.Path = FPath;
  // Today needs a valid day span even before the worker has published its first figures.
  shared.Day = LocalDayOf(FClock());
  shared.Here.BootId = ReadBootId(shared.BootIdPath);
  shared.Here.Namespace = CurrentNetworkNamespace();
  // Listening before the first dump: a link deleted after it is heard.
  if (shared.LinkSource) FDeletions = shared.LinkSource->WatchDeletions();
  if (FDeletions) {
    FDeletionNotifier = new QSocketNotifier(FDeletions->Fd(), QSocketNotifier::Read, this);
    connect(FDeletionNotifier, &QSocketNotifier::activated, this, &THistoryKeeper::LinksDeleted);
  }
  // The worker owns the store from the start: it opens, checks and
  // migrates the file while the meter draws.
  shared.Worker = std::thread([keep = FShared] { keep->Run(); });
  // A failed opening cannot be overwritten here: its result is queued to this thread and calls
  // Stop only after Open has returned.
  FActive = true;
  FTimer->start();
  return true;
}

bool THistoryKeeper::WaitOpened(int timeoutMs) {
  if (!FActive) return true;
  TShared& shared = *FShared;
  bool done;
  {
    std::unique_lock lock(shared.Lock);
    done = shared.Done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      return shared.State != TShared::TState::Opening || shared.Stopped;
    });
  }
  // Delivers the queued results now, without the event loop. The lock is already released, since
  // slots may call methods that take it.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  return done;
}

// No history this run: nothing more is recorded or flushed.
void THistoryKeeper::Stop() {
  // The worker thread itself goes on until the destructor; clearing this makes Record, Flush and
  // the other requests return early.
  FActive = false;
  FTimer->stop();
}

bool THistoryKeeper::Opened() const {
  std::lock_guard lock(FShared->Lock);
  // Failed counts as past the opening too, so true alone does not mean that the database could be
  // opened.
  return FShared->State != TShared::TState::Opening;
}

bool THistoryKeeper::Writing() const {
  std::lock_guard lock(FShared->Lock);
  return FShared->State == TShared::TState::Writing;
}

void THistoryKeeper::Record(const char* name, const std::uint8_t* address, std::int64_t received,
                            std::int64_t sent, std::int64_t receivedCounter,
                            std::int64_t sentCounter) {
  if (!FActive) return;
  static constexpr std::uint8_t kNone[6] = {};
  if (name == nullptr) name = "";
  if (address == nullptr) address = kNone;
  const std::int64_t now = FClock();
  TShared& shared = *FShared;
  std::lock_guard lock(shared.Lock);
  if (!shared.WatchedKnown || shared.Watched.Name != name ||
      std::memcmp(shared.Watched.Address.data(), address, 6) != 0) {
    // Another interface: the worker reads today's stored bytes.
    shared.WatchedKnown = true;
    shared.Watched.Name = name;
    std::memcpy(shared.Watched.Address.data(), address, 6);
    // A refresh still waiting will read the newest Watched, so no second round is asked.
    if (!shared.RefreshWanted) {
      shared.RefreshWanted = true;
      shared.Ask();
    }
  }
  // Only the writer counts: another one's history is not added to.
  if (shared.State != TShared::TState::Writing && shared.State != TShared::TState::Opening) return;
  // Set by a takeover, whose first dump has already counted up to the links' current counters. The
  // next tick's delta reaches back before that and would overlap it.
  if (std::exchange(shared.SkipTick, false)) return;
  const TTrafficCounters counters{static_cast<std::uint64_t>(receivedCounter),
                                  static_cast<std::uint64_t>(sentCounter)};
  // One unknown counter makes the pair unusable, so Ticked then gets null. The negative values
  // wrapped by the casts above are not used.
  const bool known = receivedCounter >= 0 && sentCounter >= 0;
  const TTrafficTotals counted =
      shared.LinkTraffic.Ticked(name, address, received, sent, known ? &counters : nullptr);
  shared.Recorder.Record(name, address, counted.Received, counted.Sent, now);
}

void THistoryKeeper::Flush() {
  if (!FActive) return;
  TShared& shared = *FShared;
  std::lock_guard lock(shared.Lock);
  // One flush waiting is enough: a timer that fires while a write is stuck
  // does not pile up more.
  if (shared.FlushWanted) return;
  // The worker clears this when it takes up a round, so a flush asked during a write gets a round
  // of its own.
  shared.FlushWanted = true;
  shared.Ask();
}

bool THistoryKeeper::FlushAndWait(int timeoutMs) {
  if (!FActive) return true;
  TShared& shared = *FShared;
  bool done;
  {
    std::unique_lock lock(shared.Lock);
    shared.FlushWanted = true;
    // Ask returns the number of this request's round. If the worker is busy with round 4, this one
    // is 5, and the wait ends once Finished reaches 5, not when the running write ends.
    done = shared.WaitFor(lock, shared.Ask(), timeoutMs);
  }
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  return done;
}

void THistoryKeeper::FlushAtEnd(bool quiet) {
  // After one ending has timed out, a later one does not wait again.
  if (!FActive || FAbandoned) return;
  TShared& shared = *FShared;
  bool done;
  {
    std::unique_lock lock(shared.Lock);
    shared.FlushWanted = true;
    // Once quiet is asked for, a later call before the worker takes up the round cannot undo it.
    shared.FlushQuiet = shared.FlushQuiet || quiet;
    done = shared.WaitFor(lock, shared.Ask(), FEndWaitMs);
  }
  if (!done) {
    FAbandoned = true;
    std::fprintf(stderr,
                 "Zindrel: traffic history not saved: %s did not answer within %d seconds\n",
                 FPath.c_str(), (FEndWaitMs + 999) / 1000);
    return;
  }
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void THistoryKeeper::SetAllowance(std::int64_t interfaceId,
                                  const std::optional<TAllowance>& allowance) {
  if (!FActive) return;
  TShared& shared = *FShared;
  std::lock_guard lock(shared.Lock);
  // Queued rather than overwritten: the worker applies the entries in order, so the last change to
  // an interface wins.
  shared.Allowances.push_back({interfaceId, false, allowance});
  shared.Ask();
}

void THistoryKeeper::SetAllPhysicalAllowance(const std::optional<TAllowance>& allowance) {
  if (!FActive) return;
  TShared& shared = *FShared;
  std::lock_guard lock(shared.Lock);
  // The true flag selects the group's allowance; the id of -1 is not used to find an interface.
  shared.Allowances.push_back({-1, true, allowance});
  shared.Ask();
}

void THistoryKeeper::SetAllPhysical(bool shown, std::vector<std::string> excluded) {
  FAllPhysicalShown = shown;
  // Each thread keeps its own list, so AllPhysicalIds can read this one without the lock.
  FExcluded = excluded;
  TShared& shared = *FShared;
  std::lock_guard lock(shared.Lock);
  shared.AllPhysicalShown = shown;
  shared.Excluded = std::move(excluded);
  // Today's figure is read afresh (asked before Open, by the worker's first
  // round), and Changed brings it to the tooltip.
  shared.GroupChanged = true;
  if (!shared.RefreshWanted) {
    shared.RefreshWanted = true;
    shared.Ask();
  }
}

void THistoryKeeper::SetRecordingApps(bool on) {
  if (!FActive || on == FRecordingApps) return;
  FRecordingApps = on;
  {
    TShared& shared = *FShared;
    std::lock_guard lock(shared.Lock);
    // The worker resets this to -1, nothing asked. Of several changes before its next round, only
    // the last is stored.
    shared.RecordAppsAsked = on ? 1 : 0;
    shared.Ask();
  }
  // Emitted after the lock is released, so slots may call back into the keeper.
  emit AppRecordingChanged(on);
}

void THistoryKeeper::RecordApps(const std::string& interface, const std::vector<TAppUse>& rows) {
  if (!FActive || !FRecordingApps || rows.empty()) return;
  // The interval's bytes all go to the local day on which they are reported, even if it began
  // before midnight.
  const std::string day = LocalDateText(FClock());
  TShared& shared = *FShared;
  std::lock_guard lock(shared.Lock);
  if (shared.State != TShared::TState::Writing && shared.State != TShared::TState::Opening) return;
  shared.Apps.Add(interface, day, rows);
}

std::vector<std::int64_t> THistoryKeeper::AllPhysicalIds(THistoryStore& store) const {
  return PhysicalInterfaceIds(store, FExcluded);
}

TInterfaceKey THistoryKeeper::Watched() const {
  std::lock_guard lock(FShared->Lock);
  return FShared->Watched;
}

TTrafficTotals THistoryKeeper::Today() const {
  const std::int64_t now = FClock();
  const TShared& shared = *FShared;
  std::lock_guard lock(FShared->Lock);
  // All physical: what the flushes stored, read again after each one.
  if (shared.AllPhysicalShown)
    return shared.TodayOfGroup && now < shared.Day.End ? shared.TodayStored : TTrafficTotals{};
  const auto pending = [&](std::int64_t from, std::int64_t to) {
    TTrafficTotals sum = shared.Recorder.PendingTotals(shared.Watched, from, to);
    // During a write the bytes have left Recorder but are not yet in TodayStored. With 900 stored,
    // 50 pending and 30 in flight, today is 980. DoFlush publishes the new stored figure and
    // clears InFlight under one lock, so they are not added twice.
    sum += shared.InFlight.PendingTotals(shared.Watched, from, to);
    return sum;
  };
  if (now < shared.Day.End) {
    TTrafficTotals sum;
    // After a switch of interface the stored figure is still the former one's; it is left out
    // until the worker has read the new one.
    if (shared.TodayKnown && !shared.TodayOfGroup && shared.TodayOf == shared.Watched)
      sum = shared.TodayStored;
    sum += pending(shared.Day.Start, shared.Day.End);
    return sum;
  }
  // Past midnight since the last flush: only what was recorded since.
  return pending(shared.Day.End, INT64_MAX);
}

QString THistoryKeeper::TodayText() const {
  if (!FActive) return {};
  const TTrafficTotals today = Today();
  return TShared::Tr(QT_TRANSLATE_NOOP("THistoryKeeper", "今日 ↓ %1 ↑ %2"))
      .arg(TShared::Bytes(today.Received), TShared::Bytes(today.Sent));
}

QString THistoryKeeper::AllPhysicalName() {
  // Looked up at each call, so it follows the language in use. The worker calls it too, for
  // allowance notifications.
  return TShared::Tr(QT_TRANSLATE_NOOP("THistoryKeeper", "すべての物理インターフェース"));
}
