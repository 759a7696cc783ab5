// SPDX-License-Identifier: MIT
#include "historyview/HistoryKeeper.h"

#include <QCoreApplication>
#include <QEvent>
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

#include "core/SettingsLocation.h"
#include "history/Allowance.h"
#include "history/ByteUnits.h"
#include "history/HistorySummary.h"
#include "historyview/AppDayHandover.h"
#include "links/Links.h"
#include "ui/Translations.h"

namespace {

QString Tr(const char* text) {
  return QCoreApplication::translate("THistoryKeeper", text);
}

QString Bytes(std::int64_t count) {
  return QString::fromStdString(FormatBytes(count));
}

// An allowance to set: a stored interface's, or (Group) all physical
// interfaces'.
struct TAllowanceAsk {
  std::int64_t InterfaceId = -1;
  bool Group = false;
  std::optional<TAllowance> Allowance;
};

// What the worker tells the keeper's thread.
struct TResult {
  enum TKind { Message, Notify, Changed } Kind = Changed;
  QString Title, Text;
  bool Error = false;
};

}  // namespace

// Everything under Lock unless marked otherwise.
struct THistoryKeeper::TShared {
  std::mutex Lock;
  std::condition_variable Wake;  // the worker waits here for work
  std::condition_variable Done;  // FlushAndWait and the ending wait here

  // The tick's side.
  THistoryRecorder Recorder;
  TLinkTraffic LinkTraffic;
  TInterfaceKey Watched;
  bool WatchedKnown = false;
  // All physical interfaces, as SetAllPhysical last set them.
  bool AllPhysicalShown = false;
  std::vector<std::string> Excluded;
  // What the worker is writing now: copied out of Recorder under the lock,
  // read by the worker outside it (the tick only reads it, for Today).
  THistoryRecorder InFlight;
  // The applications' day totals, handed over alike.
  TAppDayHandover Apps;
  // Today's stored bytes of TodayOf, as the worker last read them.
  TLocalSpan Day;
  TTrafficTotals TodayStored;
  TInterfaceKey TodayOf;
  bool TodayKnown = false;
  bool TodayOfGroup = false;  // TodayStored is all physical interfaces'

  // Work asked and done: Asked counts the asks, Finished is the last ask a
  // finished round took in.
  std::uint64_t Asked = 0, Finished = 0;
  bool FlushWanted = false, FlushQuiet = false, RefreshWanted = false, Quit = false;
  // Today's figure was asked for a new SetAllPhysical: Changed tells it.
  bool GroupChanged = false;
  bool Stopped = false;
  std::vector<TAllowanceAsk> Allowances;
  // The choice of recording per application to write: -1 none, else 0 or 1.
  int RecordAppsAsked = -1;
  // Hands a result to the keeper's thread; empty once the keeper is gone.
  std::function<void(TResult)> Post;

  // The worker's own (the keeper's thread sets them up before it starts).
  TClock Clock;
  std::unique_ptr<THistoryStore> Store;
  std::unique_ptr<ILinkSource> LinkSource;
  TSysfsNet Sysfs;
  std::vector<TLink> Links;
  bool WriteFailureTold = false;
  std::thread Worker;

  void Tell(TResult result) {
    std::lock_guard lock(Lock);
    if (Post) Post(std::move(result));
  }

  // Reads every link (outside the lock: the kernel's dump may take a
  // while) and records what the ticks did not. A dump that fails adds
  // nothing; the next whole one spans both periods.
  void DumpLinks() {
    if (!LinkSource || !LinkSource->Read(Links)) return;
    const std::vector<TLinkVerdict> verdicts = ClassifyLinks(Links, Sysfs);
    std::vector<THistoryRecorder::TClass> classes(Links.size());
    for (std::size_t i = 0; i < Links.size(); ++i) {
      classes[i].Key.Name = Links[i].Name;
      classes[i].Key.Address = Links[i].Address;
      classes[i].Physical = verdicts[i].Physical;
    }
    const std::int64_t now = Clock();
    std::lock_guard lock(Lock);
    LinkTraffic.Dumped(Links, now, Recorder);
    Recorder.SetClasses(std::move(classes));
  }

  // Today's stored bytes of the watched interface, or of all physical
  // interfaces while the meter shows them, read from the database; the
  // caller publishes them (with Publish) when it may.
  struct TToday {
    TLocalSpan Day;
    TInterfaceKey Of;
    bool Known = false;
    bool Group = false;
    TTrafficTotals Stored;
  };
  TToday ReadToday() {
    TToday today;
    std::vector<std::string> excluded;
    {
      std::lock_guard lock(Lock);
      today.Of = Watched;
      today.Known = WatchedKnown;
      today.Group = AllPhysicalShown;
      if (today.Group) excluded = Excluded;
    }
    today.Day = LocalDayOf(Clock());
    try {
      if (today.Group) {
        today.Stored =
            Store->Totals(PhysicalInterfaceIds(*Store, excluded), today.Day.Start, today.Day.End);
      } else if (today.Known) {
        if (const auto id = Store->FindInterface(today.Of))
          today.Stored = Store->Totals(*id, today.Day.Start, today.Day.End);
      }
    } catch (const std::exception&) {
      // Reading can fail where writing did: the tooltip shows what it has.
    }
    return today;
  }
  void Publish(TToday today) {
    Day = today.Day;
    TodayOf = std::move(today.Of);
    TodayKnown = today.Known;
    TodayOfGroup = today.Group;
    TodayStored = today.Stored;
  }

  void DoFlush(bool quiet) {
    DumpLinks();
    {
      std::lock_guard lock(Lock);
      InFlight = Recorder;
      Recorder.ClearPending();
      Apps.Hand();
    }
    try {
      Store->Flush(InFlight, Clock(), &Apps.InFlight());
    } catch (const std::exception& e) {
      {
        std::lock_guard lock(Lock);
        Recorder.Restore(InFlight);
        InFlight.ClearPending();
        Apps.GiveBack();
      }
      if (quiet) {
        std::fprintf(stderr, "Zindrel: traffic history not saved: %s\n", e.what());
      } else if (!WriteFailureTold) {
        WriteFailureTold = true;
        Tell({TResult::Message, {}, ErrorText(e), true});
      }
      return;
    }
    if (!quiet) WriteFailureTold = false;
    TToday today = ReadToday();
    {
      std::lock_guard lock(Lock);
      Publish(std::move(today));
      InFlight.ClearPending();
      Apps.Written();
    }
    CheckAllowances();
    Tell({TResult::Changed, {}, {}, false});
  }

  void CheckAllowances() {
    try {
      const std::int64_t now = Clock();
      std::vector<std::string> excluded;
      {
        std::lock_guard lock(Lock);
        excluded = Excluded;
      }
      // The interfaces one by one, then all physical interfaces as one.
      std::vector<TStoredInterface> checked = Store->Interfaces();
      checked.push_back({-1, kAllPhysicalName, {}});
      for (const TStoredInterface& i : checked) {
        const bool group = i.Id < 0;
        std::optional<TAllowance> allowance =
            group ? Store->GroupAllowance(kAllPhysicalName) : Store->Allowance(i.Id);
        if (!allowance) continue;
        const TAllowance before = *allowance;
        const TLocalSpan period = AllowancePeriodOf(now, allowance->ResetDay);
        const std::int64_t used =
            (group ? Store->Totals(PhysicalInterfaceIds(*Store, excluded), period.Start, period.End)
                   : Store->Totals(i.Id, period.Start, period.End))
                .Both();
        const int level = AllowanceToAnnounce(*allowance, period, used);
        if (!(*allowance == before)) {
          if (group)
            Store->SetGroupAllowance(kAllPhysicalName, allowance);
          else
            Store->SetAllowance(i.Id, allowance);
        }
        if (level == 0) continue;
        const QString name = group ? AllPhysicalName() : QString::fromStdString(i.Name);
        // One of the thresholds: the limit itself, or a share of it.
        const QString text =
            level == 100
                ? Tr(QT_TRANSLATE_NOOP("THistoryKeeper",
                                       "%1 の今期の通信量が上限の %2 に達しました。"))
                      .arg(name, Bytes(allowance->LimitBytes))
                : Tr(QT_TRANSLATE_NOOP("THistoryKeeper",
                                       "%1 の今期の通信量が上限 %2 の %3 % に達しました (%4)。"))
                      .arg(name, Bytes(allowance->LimitBytes), QString::number(level), Bytes(used));
        Tell({TResult::Notify, QStringLiteral("Zindrel"), text, false});
      }
    } catch (const std::exception&) {
      // Tried again at the next flush.
    }
  }

  // The worker thread: one round per wake-up, doing everything asked since
  // the last one; at Quit, the last round, then the connection is closed.
  void Run() {
    std::unique_lock lock(Lock);
    for (;;) {
      Wake.wait(lock, [this] { return Quit || Asked != Finished; });
      if (Asked == Finished) break;
      const std::uint64_t round = Asked;
      const bool flush = std::exchange(FlushWanted, false);
      const bool quiet = std::exchange(FlushQuiet, false);
      const bool refresh = std::exchange(RefreshWanted, false);
      const bool groupChanged = std::exchange(GroupChanged, false);
      auto allowances = std::exchange(Allowances, {});
      const int recordApps = std::exchange(RecordAppsAsked, -1);
      lock.unlock();
      if (recordApps >= 0) {
        try {
          Store->SetRecordApps(recordApps != 0);
        } catch (const std::exception& e) {
          Tell({TResult::Message, {}, ErrorText(e), true});
        }
      }
      for (const TAllowanceAsk& ask : allowances) {
        try {
          if (ask.Group)
            Store->SetGroupAllowance(kAllPhysicalName, ask.Allowance);
          else
            Store->SetAllowance(ask.InterfaceId, ask.Allowance);
        } catch (const std::exception& e) {
          Tell({TResult::Message, {}, ErrorText(e), true});
        }
      }
      if (flush) {
        // A new allowance is announced afresh from this flush on.
        DoFlush(quiet);
      } else if (refresh || !allowances.empty()) {
        TToday today = ReadToday();
        {
          std::lock_guard published(Lock);
          Publish(std::move(today));
        }
        if (groupChanged || !allowances.empty()) Tell({TResult::Changed, {}, {}, false});
      }
      lock.lock();
      Finished = round;
      Done.notify_all();
    }
    lock.unlock();
    Store.reset();
    LinkSource.reset();
    lock.lock();
    Stopped = true;
    Done.notify_all();
  }

  // Counts one more ask and wakes the worker; under the lock.
  std::uint64_t Ask() {
    Wake.notify_one();
    return ++Asked;
  }

  // Waits (the lock held by the caller) until the ask numbered round is done.
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::uint64_t round, int timeoutMs) {
    return Done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return Finished >= round || Stopped; });
  }
};

int THistoryKeeper::FlushIntervalFromEnvironment() {
  const char* value = std::getenv("ZINDREL_HISTORY_FLUSH_MS");
  if (value == nullptr || *value == '\0') return kDefaultFlushMs;
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 100 || ms > 3'600'000) return kDefaultFlushMs;
  return static_cast<int>(ms);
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
  FShared->Clock = FClock;
  FShared->Post = [this](TResult result) {
    // Posted to this object's thread; Qt drops what is still queued when
    // the object goes.
    QMetaObject::invokeMethod(
        this,
        [this, result = std::move(result)] {
          switch (result.Kind) {
            case TResult::Message:
              FProblem = result.Text;
              emit Message(result.Text, result.Error);
              break;
            case TResult::Notify:
              emit Notify(result.Title, result.Text);
              break;
            case TResult::Changed:
              emit Changed();
              break;
          }
        },
        Qt::QueuedConnection);
  };
  FTimer->setInterval(flushIntervalMs);
  connect(FTimer, &QTimer::timeout, this, &THistoryKeeper::Flush);
}

THistoryKeeper::~THistoryKeeper() {
  StopWorker();
}

void THistoryKeeper::StopWorker() {
  TShared& shared = *FShared;
  std::unique_lock lock(shared.Lock);
  shared.Post = nullptr;
  if (!shared.Worker.joinable()) return;
  // A worker an ending already gave up on is not waited for again, unless
  // it has come back since.
  const int timeoutMs = FAbandoned && shared.Asked != shared.Finished ? 0 : FEndWaitMs;
  shared.Quit = true;
  shared.Wake.notify_one();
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
}

bool THistoryKeeper::Open() {
  TShared& shared = *FShared;
  try {
    // The settings' folder, which the first save would make (the user's
    // own, 0700), is made now, so that the first run has history too.
    EnsureSettingsFolder(FPath);
    shared.Store = std::make_unique<THistoryStore>(FPath, FClock());
  } catch (const std::exception& e) {
    FProblem = ErrorText(e);
    emit Message(FProblem, true);
    return false;
  }
  if (shared.Store->Notice()) {
    FProblem = ErrorText(*shared.Store->Notice());
    emit Message(FProblem, false);
  }
  try {
    FRecordingApps = shared.Store->RecordApps();
  } catch (const std::exception&) {
    // Unreadable now: off, as it is until asked.
  }
  shared.Day = LocalDayOf(FClock());
  // Before the worker starts, which owns all of it from then on.
  shared.DumpLinks();
  shared.Worker = std::thread([keep = FShared] { keep->Run(); });
  FActive = true;
  FTimer->start();
  return true;
}

void THistoryKeeper::Record(const char* name, const std::uint8_t* address, std::int64_t received,
                            std::int64_t sent) {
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
    if (!shared.RefreshWanted) {
      shared.RefreshWanted = true;
      shared.Ask();
    }
  }
  shared.Recorder.Record(name, address, received, sent, now);
  shared.LinkTraffic.Ticked(name, address, received, sent);
}

void THistoryKeeper::Flush() {
  if (!FActive) return;
  TShared& shared = *FShared;
  std::lock_guard lock(shared.Lock);
  // One flush waiting is enough: a timer that fires while a write is stuck
  // does not pile up more.
  if (shared.FlushWanted) return;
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
    done = shared.WaitFor(lock, shared.Ask(), timeoutMs);
  }
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  return done;
}

void THistoryKeeper::FlushAtEnd(bool quiet) {
  if (!FActive || FAbandoned) return;
  TShared& shared = *FShared;
  bool done;
  {
    std::unique_lock lock(shared.Lock);
    shared.FlushWanted = true;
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
  shared.Allowances.push_back({interfaceId, false, allowance});
  shared.Ask();
}

void THistoryKeeper::SetAllPhysicalAllowance(const std::optional<TAllowance>& allowance) {
  if (!FActive) return;
  TShared& shared = *FShared;
  std::lock_guard lock(shared.Lock);
  shared.Allowances.push_back({-1, true, allowance});
  shared.Ask();
}

void THistoryKeeper::SetAllPhysical(bool shown, std::vector<std::string> excluded) {
  FAllPhysicalShown = shown;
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
    shared.RecordAppsAsked = on ? 1 : 0;
    shared.Ask();
  }
  emit AppRecordingChanged(on);
}

void THistoryKeeper::RecordApps(const std::string& interface, const std::vector<TAppUse>& rows) {
  if (!FActive || !FRecordingApps || rows.empty()) return;
  const std::string day = LocalDateText(FClock());
  TShared& shared = *FShared;
  std::lock_guard lock(shared.Lock);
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
    sum += shared.InFlight.PendingTotals(shared.Watched, from, to);
    return sum;
  };
  if (now < shared.Day.End) {
    TTrafficTotals sum;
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
  return Tr(QT_TRANSLATE_NOOP("THistoryKeeper", "今日 ↓ %1 ↑ %2"))
      .arg(Bytes(today.Received), Bytes(today.Sent));
}

QString THistoryKeeper::AllPhysicalName() {
  return Tr(QT_TRANSLATE_NOOP("THistoryKeeper", "すべての物理インターフェース"));
}
