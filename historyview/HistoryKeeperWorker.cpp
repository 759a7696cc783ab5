// SPDX-License-Identifier: MIT
#include "historyview/HistoryKeeperWorker.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <exception>
#include <unordered_map>
#include <utility>

#include "core/SettingsLocation.h"
#include "history/Allowance.h"
#include "history/ByteUnits.h"
#include "history/HistorySummary.h"
#include "ui/Translations.h"

QString THistoryKeeper::TShared::Tr(const char* text) {
  return QCoreApplication::translate("THistoryKeeper", text);
}

QString THistoryKeeper::TShared::Bytes(std::int64_t count) {
  return QString::fromStdString(FormatBytes(count));
}

void THistoryKeeper::TShared::Tell(TResult result) {
  std::lock_guard lock(Lock);
  if (Post) Post(std::move(result));
}

void THistoryKeeper::TShared::DumpLinks() {
  if (!LinkSource || !LinkSource->Read(Links)) return;
  const std::vector<TLinkVerdict> verdicts = ClassifyLinks(Links, Sysfs);
  std::vector<THistoryRecorder::TClass> classes(Links.size());
  for (std::size_t i = 0; i < Links.size(); ++i) {
    classes[i].Key.Name = Links[i].Name;
    classes[i].Key.Address = Links[i].Address;
    classes[i].Physical = verdicts[i].Physical;
  }
  const std::int64_t now = Clock();
  if (!CaughtUp) {
    CountBetweenRuns(now);
    CaughtUp = true;
  }
  std::lock_guard lock(Lock);
  LinkTraffic.Dumped(Links, now, Recorder);
  Recorder.SetClasses(std::move(classes));
}

TRunMark THistoryKeeper::TShared::RunMark(std::int64_t now) const {
  TRunMark run = Here;
  run.Utc = now;
  run.BootSeconds = BootClock();
  return run;
}

void THistoryKeeper::TShared::CountBetweenRuns(std::int64_t now) {
  std::vector<TStoredLinkMark> stored;
  try {
    stored = Store->LinkCounters();
  } catch (const std::exception&) {
    return;  // unreadable: nothing is known of the time between
  }
  const TRunMark here = RunMark(now);
  // Names are unique in a namespace at any one time.
  std::unordered_map<std::string, const TStoredLinkMark*> byName;
  byName.reserve(stored.size());
  for (const TStoredLinkMark& s : stored) byName.emplace(s.Link.Name, &s);
  bool clockTold = false;
  for (const TLink& link : Links) {
    const auto it = byName.find(link.Name);
    if (it == byName.end()) continue;
    const TBetweenRuns found =
        CompareWithStored(*it->second, link, here, Sysfs.SpeedMbps(link.Name));
    switch (found.Verdict) {
      case TBetweenRunsVerdict::Counted: {
        // The ticks before this first dump (while the store opened) moved
        // after the stored counters too: their bytes are part of these.
        std::lock_guard lock(Lock);
        const TTrafficTotals ticked = LinkTraffic.TickedFor(link.Name, link.Address);
        const auto less = [](std::int64_t bytes, std::int64_t taken) {
          return bytes > taken ? bytes - taken : 0;
        };
        Recorder.Record(link.Name.c_str(), link.Address.data(),
                        less(found.Bytes.Received, ticked.Received),
                        less(found.Bytes.Sent, ticked.Sent), now);
        break;
      }
      case TBetweenRunsVerdict::TooMuch:
        std::fprintf(stderr, "%s\n", RefusalText(link.Name, found).c_str());
        break;
      case TBetweenRunsVerdict::ClockStepped:
        if (!std::exchange(clockTold, true))
          std::fprintf(stderr,
                       "Zindrel: the clock was changed since the history was last written; "
                       "what moved in between is not counted\n");
        break;
      default:
        break;
    }
  }
}

THistoryKeeper::TShared::TToday THistoryKeeper::TShared::ReadToday() {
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

void THistoryKeeper::TShared::Publish(TToday today) {
  Day = today.Day;
  TodayOf = std::move(today.Of);
  TodayKnown = today.Known;
  TodayOfGroup = today.Group;
  TodayStored = today.Stored;
}

void THistoryKeeper::TShared::DoFlush(bool quiet) {
  DumpLinks();
  TLinkCounters counters;
  {
    std::lock_guard lock(Lock);
    InFlight = Recorder;
    Recorder.ClearPending();
    Apps.Hand();
    // With the bytes they account for. Until a dump was compared, nothing
    // is known: stored counters of an older run would count again what
    // this one's ticks record.
    if (CaughtUp) counters.Links = LinkTraffic.Accounted();
  }
  const std::int64_t now = Clock();
  // Unchanged counters are not written again (the older time only widens
  // the next writer's bound).
  const bool storeLinks = !StoredLinks || counters.Links != *StoredLinks;
  if (storeLinks) counters.Run = RunMark(now);
  try {
    Store->Flush(InFlight, now, &Apps.InFlight(), storeLinks ? &counters : nullptr);
    if (storeLinks) StoredLinks = std::move(counters.Links);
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
  if (Announce) CheckAllowances();
  Tell({TResult::Changed, {}, {}, false});
}

void THistoryKeeper::TShared::OpenAtStart() {
  try {
    // The settings' folder, which the first save would make (the user's
    // own, 0700), is made now, so that the first run has history too.
    EnsureSettingsFolder(Path);
    BecomeWriter(std::make_unique<THistoryStore>(Path, Clock()), false);
  } catch (const EHistoryBusy&) {
    // One line: a recorder's whole word on it.
    const QString text =
        (WaitForLock ? Tr(QT_TRANSLATE_NOOP("THistoryKeeper",
                                            "通信量の履歴ファイル %1 には、ほかの Zindrel "
                                            "が記録しています。その記録が終わると、この Zindrel "
                                            "が引き継ぎます。"))
                     : Tr(QT_TRANSLATE_NOOP("THistoryKeeper",
                                            "通信量の履歴ファイル %1 には、ほかの Zindrel "
                                            "が記録しています。この Zindrel は終了します。")))
            .arg(QString::fromStdString(Path));
    // Told before the state changes, so that whoever waits for the opening
    // finds the word delivered.
    Tell({TResult::Busy, {}, text, false});
    {
      std::lock_guard lock(Lock);
      State = WaitForLock ? TState::Reading : TState::Failed;
      // What the ticks counted meanwhile is the other writer's to count.
      Recorder.ClearPending();
      Apps = TAppDayHandover();
      Done.notify_all();
    }
    if (ReadWhenBusy) Refresh();
  } catch (const std::exception& e) {
    Tell({TResult::Failed, {}, ErrorText(e), true, true});
    std::lock_guard lock(Lock);
    State = TState::Failed;
    Done.notify_all();
  }
}

bool THistoryKeeper::TShared::TryTakeOver() {
  std::unique_ptr<THistoryStore> store;
  try {
    store = std::make_unique<THistoryStore>(Path, Clock());
  } catch (const EHistoryBusy&) {
    return false;
  } catch (const std::exception& e) {
    // Tried again at the next poll; told once.
    if (!WriteFailureTold) {
      WriteFailureTold = true;
      Tell({TResult::Message, {}, ErrorText(e), true});
    }
    return false;
  }
  WriteFailureTold = false;
  BecomeWriter(std::move(store), true);
  return true;
}

void THistoryKeeper::TShared::BecomeWriter(std::unique_ptr<THistoryStore> store, bool takeOver) {
  if (store->Notice()) Tell({TResult::Message, {}, ErrorText(*store->Notice()), false, !takeOver});
  bool recordApps = false;
  try {
    recordApps = store->RecordApps();
  } catch (const std::exception&) {
    // Unreadable now: off, as it is until asked.
  }
  Store = std::move(store);
  if (takeOver) {
    // What the other writer stored ends at its last flush, before it let
    // go of the lock, with the counters it had come to: this writer's
    // first dump counts what moved since then, as at any start.
    std::lock_guard lock(Lock);
    LinkTraffic.Restart();
    Recorder.ClearPending();
    CaughtUp = false;
  }
  DumpLinks();
  Tell({TResult::RecordApps, {}, {}, recordApps});
  Tell({TResult::Writing, {}, {}, false});
  std::lock_guard lock(Lock);
  State = TState::Writing;
  SkipTick = takeOver;
  Done.notify_all();
}

void THistoryKeeper::TShared::Refresh() {
  if (!Store) {
    try {
      Store = std::make_unique<THistoryStore>(Path, THistoryStore::kBesideWriter);
    } catch (const std::exception&) {
      // Not there yet, or in an older form the writer is bringing up to
      // date: the next refresh tries again.
      return;
    }
  }
  TToday today = ReadToday();
  {
    std::lock_guard lock(Lock);
    Publish(std::move(today));
  }
  if (Announce) CheckAllowances();
  Tell({TResult::Changed, {}, {}, false});
}

void THistoryKeeper::TShared::CheckAllowances() {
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
      // Read afresh and written back in one transaction: an allowance the
      // user changed meanwhile (the window, zindrel --allowance) is the one
      // checked, and never overwritten with the one read before.
      std::optional<TAllowance> checked;
      std::int64_t used = 0;
      int level = 0;
      const auto check = [&](std::optional<TAllowance>& allowance) {
        if (!allowance) return false;
        const TAllowance before = *allowance;
        const TLocalSpan period = AllowancePeriodOf(now, allowance->ResetDay);
        used =
            (group ? Store->Totals(PhysicalInterfaceIds(*Store, excluded), period.Start, period.End)
                   : Store->Totals(i.Id, period.Start, period.End))
                .Both();
        level = AllowanceToAnnounce(*allowance, period, used);
        checked = allowance;
        return !(*allowance == before);
      };
      if (group)
        Store->ChangeGroupAllowance(kAllPhysicalName, check);
      else
        Store->ChangeAllowance(i.Id, check);
      if (level == 0 || !checked) continue;
      const std::optional<TAllowance>& allowance = checked;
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

void THistoryKeeper::TShared::Run() {
  OpenAtStart();
  std::unique_lock lock(Lock);
  for (;;) {
    const auto wanted = [this] { return Quit || Asked != Finished; };
    if (State == TState::Reading) {
      // Another writer holds the lock: tried at every round and poll.
      const bool asked = Wake.wait_for(lock, std::chrono::milliseconds(kLockPollMs), wanted);
      if (Quit && Asked == Finished) break;
      // An ending keeper takes over nothing.
      const bool quitting = Quit;
      lock.unlock();
      const bool took = !quitting && TryTakeOver();
      // Today's figure now comes from this writer's own counts.
      if (took && !asked) Refresh();
      lock.lock();
      if (!asked) continue;
    } else {
      Wake.wait(lock, wanted);
    }
    if (Asked == Finished) break;
    const std::uint64_t round = Asked;
    const bool flush = std::exchange(FlushWanted, false);
    const bool quiet = std::exchange(FlushQuiet, false);
    const bool refresh = std::exchange(RefreshWanted, false);
    const bool groupChanged = std::exchange(GroupChanged, false);
    auto allowances = std::exchange(Allowances, {});
    const int recordApps = std::exchange(RecordAppsAsked, -1);
    const TState state = State;
    lock.unlock();
    const bool refreshed = state == TState::Reading && !Store;
    if (refreshed) Refresh();
    if (Store) {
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
    }
    if (!Store) {
      // No history to write or read (yet): the round only counts.
    } else if (state == TState::Reading) {
      if (!refreshed && (flush || refresh || !allowances.empty())) Refresh();
    } else if (flush) {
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

std::uint64_t THistoryKeeper::TShared::Ask() {
  Wake.notify_one();
  return ++Asked;
}

bool THistoryKeeper::TShared::WaitFor(std::unique_lock<std::mutex>& lock, std::uint64_t round,
                                      int timeoutMs) {
  return Done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return Finished >= round || Stopped; });
}
