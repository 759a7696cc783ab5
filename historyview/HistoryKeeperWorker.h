// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "history/BetweenRuns.h"
#include "history/HistoryRecorder.h"
#include "history/LinkTraffic.h"
#include "history/LocalCalendar.h"
#include "history/TrafficHistory.h"
#include "historyview/AppDayHandover.h"
#include "historyview/HistoryKeeper.h"
#include "links/Links.h"

// The keeper's worker thread and what it shares with the tick: the keeper's
// own, for HistoryKeeper.cpp and HistoryKeeperWorker.cpp alone.

// Everything under Lock unless marked otherwise.
struct THistoryKeeper::TShared {
  // An allowance to set: a stored interface's, or (Group) all physical
  // interfaces'.
  struct TAllowanceAsk {
    std::int64_t InterfaceId = -1;
    bool Group = false;
    std::optional<TAllowance> Allowance;
  };

  // What the worker tells the keeper's thread.
  struct TResult {
    enum TKind { Message, Notify, Changed, Busy, Failed, Writing, RecordApps } Kind = Changed;
    QString Title, Text;
    bool Error = false;  // for RecordApps: on
    // Found while opening, at the meter's start: no tray balloon for it.
    bool AtOpen = false;
  };

  enum class TState { Opening, Writing, Reading, Failed };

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
  TState State = TState::Opening;
  // The first tick after a take-over spans the new baseline: it is left to
  // the next dump, which counts only what came after it.
  bool SkipTick = false;

  // Set before the worker starts (SetRole, Open).
  std::string Path;
  bool Announce = true;      // allowances are announced by this keeper
  bool ReadWhenBusy = true;  // another writer's history is read meanwhile
  bool WaitForLock = true;   // and taken over when the lock frees
  // The worker's own (the keeper's thread sets them up before it starts).
  TClock Clock;
  std::unique_ptr<THistoryStore> Store;
  std::unique_ptr<ILinkSource> LinkSource;
  TSysfsNet Sysfs;
  std::vector<TLink> Links;
  // Where and when this writer runs (the boot id and namespace read at
  // Open); whether a dump has been compared with the stored counters yet;
  // the counters this writer's last flush stored (none yet: the table
  // holds an older writer's).
  std::string BootIdPath = kBootIdPath;
  TClock BootClock;
  TRunMark Here;
  bool CaughtUp = false;
  std::optional<std::vector<TLinkMark>> StoredLinks;
  bool WriteFailureTold = false;
  std::thread Worker;

  // A text of the keeper's, in the language in use; a count of bytes as
  // the user reads it.
  static QString Tr(const char* text);
  static QString Bytes(std::int64_t count);

  void Tell(TResult result);

  // Reads every link (outside the lock: the kernel's dump may take a
  // while) and records what the ticks did not. A dump that fails adds
  // nothing; the next whole one spans both periods.
  void DumpLinks();
  // At this writer's first whole dump: what each link moved since the
  // counters the last writer stored, where it can be known (see
  // history/BetweenRuns.h), less what its ticks recorded before the dump,
  // recorded at now.
  void CountBetweenRuns(std::int64_t now);
  TRunMark RunMark(std::int64_t now) const;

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
  TToday ReadToday();
  void Publish(TToday today);

  void DoFlush(bool quiet);

  // The worker's first round: the writer's store, else (busy) the reader's.
  void OpenAtStart();
  // Tries the lock; true when this keeper writes from now on.
  bool TryTakeOver();
  // Becomes the writer with store (its lock held): baseline, then Writing.
  void BecomeWriter(std::unique_ptr<THistoryStore> store, bool takeOver);
  // While another writer holds the lock: today's figure read afresh and
  // the allowances checked, from the store beside that writer.
  void Refresh();

  void CheckAllowances();

  // The worker thread: one round per wake-up, doing everything asked since
  // the last one; at Quit, the last round, then the connection is closed.
  void Run();

  // Counts one more ask and wakes the worker; under the lock.
  std::uint64_t Ask();

  // Waits (the lock held by the caller) until the ask numbered round is done.
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::uint64_t round, int timeoutMs);
};
