// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apptraffic/AppTraffic.h"
#include "history/AppDayRecorder.h"
#include "history/HistoryRecorder.h"
#include "history/LinkTraffic.h"
#include "history/LocalCalendar.h"
#include "history/TrafficHistory.h"
#include "links/Links.h"

class QSocketNotifier;
class QTimer;

// The meter's traffic history at run time: the sampler's deltas recorded in
// memory on each tick, every interface's bytes from one dump of all links
// per flush (TLinkTraffic counts each byte once), what moved since the last
// writer stored its counters (history/BetweenRuns.h) and the last bytes of
// links the kernel deletes, written to the database by a timer (once a
// minute) and at every ending, today's totals for the tray tooltip, and the
// monthly allowance's notifications. A database that cannot be used costs
// the meter nothing: one message, and the meter goes on without history.
//
// One worker thread owns the database connection and does every flush (the
// links' dump included) and every read the flushes need, so a slow or
// locked file never holds up the tick or the window; it also opens, checks
// and migrates the file, so a long history never delays the first frame.
//
// One writer per history: whoever holds the history's lock writes. A meter
// that finds another writer (a recorder) reads what that one stores, as
// the bar feed does, and takes over writing once the lock is let go. The tick only adds to
// the totals in memory, under a short lock the worker takes only to hand
// them over. What the worker finds comes back as this object's signals, on
// its own thread.
class THistoryKeeper : public QObject {
  Q_OBJECT

 public:
  // Seconds since the Unix epoch (UTC). Called on both threads.
  using TClock = std::function<std::int64_t()>;

  static constexpr int kDefaultFlushMs = 60'000;
  // How long an ending waits for the last flush; past it, that flush's bytes
  // are lost (one line on stderr says so) and the meter ends.
  static constexpr int kEndWaitMs = 5'000;
  // How long endings wait instead (tests).
  void SetEndWait(int ms) { FEndWaitMs = ms; }
  // The flush period: ZINDREL_HISTORY_FLUSH_MS where set (tests), else a minute.
  static int FlushIntervalFromEnvironment();

  THistoryKeeper(std::string databasePath, int flushIntervalMs, TClock clock = {},
                 QObject* parent = nullptr);
  // Lets the worker finish what it was asked (kEndWaitMs at most) and stops it.
  ~THistoryKeeper() override;

  // Where every interface's counters come from: one Read per flush (the
  // kernel's dump in the program, a script in tests), on the worker thread,
  // and the sysfs that tells the physical ones. Without a source only the
  // watched interface's ticks are recorded. Call before Open.
  void SetLinkSource(std::unique_ptr<ILinkSource> source, TSysfsNet sysfs = TSysfsNet());

  // Where the kernel's boot id is read, and the seconds since the boot
  // (tests): ZINDREL_BOOT_ID_FILE where set, else the kernel's own; and
  // CLOCK_BOOTTIME. Call before Open.
  void SetBoot(std::string bootIdPath, TClock bootClock = {});
  static std::string BootIdPathFromEnvironment();

  // Who keeps the history: the meter announces allowances, reads when
  // another writer holds the lock and takes over when it ends; a recorder
  // announces nothing (it has nobody to tell: the meter does it when it next
  // runs) and, found busy, ends (Recorder) or waits to take over
  // (WaitingRecorder), reading nothing meanwhile. Call before Open.
  enum class TRole { Meter, Recorder, WaitingRecorder };
  void SetRole(TRole role);

  // Starts the worker, which opens the database and takes the first look at
  // the links (the baseline), and starts the flush timer; returns at once.
  // A history that cannot be had this run is told by a Message later, and
  // Active turns false then.
  // Where the writer took its first look at the links, it counts what each
  // moved since the counters the last writer stored, where that can be
  // known; from Open on, the links the kernel deletes are heard on this
  // thread and their last bytes recorded.
  bool Open();
  // Waits up to timeoutMs for the worker's opening (which tests and tools
  // may want behind them), and delivers what it told; false when the time
  // ran out.
  bool WaitOpened(int timeoutMs = kEndWaitMs);
  bool Active() const { return FActive; }
  // Whether this keeper holds the lock and writes (false while opening).
  bool Writing() const;
  // Whether the worker is past its opening: the file is there to read.
  bool Opened() const;
  // How often a keeper that waits tries the lock.
  static constexpr int kLockPollMs = 250;
  // While Message is being emitted: whether it tells of the opening (the
  // meter's start, where a tray balloon would sit in the user's way).
  bool MessageAtOpen() const { return FMessageAtOpen; }
  // The last thing Message told ("" when nothing), for whoever asks later.
  const QString& Problem() const { return FProblem; }
  const std::string& DatabasePath() const { return FPath; }

  // On the tick: the octets the sampler counted on the interface it read,
  // and the counters they end at (negative: not known). Touches no file,
  // and allocates nothing for an interface and quarter hour already
  // pending. Bytes a flush's dump already counted are not counted again.
  void Record(const char* name, const std::uint8_t* address, std::int64_t received,
              std::int64_t sent, std::int64_t receivedCounter = -1, std::int64_t sentCounter = -1);
  // Asks the worker to read every link's counters, then write what was
  // recorded, in one transaction; returns at once. A failure is told once;
  // the bytes stay pending and go in with a later flush.
  void Flush();
  // Flush, then waits up to timeoutMs for it and for everything asked
  // before, and delivers what the worker told meanwhile (the signals, on
  // this thread, before it returns). False when the time ran out.
  bool FlushAndWait(int timeoutMs = kEndWaitMs);
  // The flush at an ending, waited for (kEndWaitMs at most): quiet tells a
  // failure on stderr (nothing may wait for the user then), else as Flush
  // does.
  void FlushAtEnd(bool quiet);

  // Sets (nullopt: turns off) a stored interface's allowance, through the
  // worker; Changed follows.
  void SetAllowance(std::int64_t interfaceId, const std::optional<TAllowance>& allowance);
  // The same for the allowance of all physical interfaces as one.
  void SetAllPhysicalAllowance(const std::optional<TAllowance>& allowance);

  // What "all physical interfaces" adds up: every interface stored as
  // physical, less the names excluded (kept also while the meter shows one
  // interface, for the allowance of the group); shown: the meter shows
  // them, and today's totals are their sum. The worker reads that sum
  // afresh; Changed follows.
  void SetAllPhysical(bool shown, std::vector<std::string> excluded);
  bool AllPhysicalShown() const { return FAllPhysicalShown; }
  // The interfaces of store that all physical interfaces add up now (for a
  // reader of the database; the worker keeps its own).
  std::vector<std::int64_t> AllPhysicalIds(THistoryStore& store) const;
  // "すべての物理インターフェース", in the language in use.
  static QString AllPhysicalName();

  // Traffic per application: whether it is recorded, as the database keeps
  // the user's choice (off until asked). Setting it writes the choice
  // through the worker; AppRecordingChanged follows at once.
  bool RecordingApps() const { return FRecordingApps; }
  void SetRecordingApps(bool on);
  // One interval's applications on the interface the meter reads (its
  // name, or kAllPhysicalName), added to today's totals in memory while
  // recording is on and written with the next flush, in its transaction.
  void RecordApps(const std::string& interface, const std::vector<TAppUse>& rows);

  // Today's bytes (local day) of the interface the meter reads: stored plus
  // pending (and being written); for all physical interfaces, their stored
  // bytes as the worker last read them (the history records every
  // interface at each flush).
  TTrafficTotals Today() const;
  // "今日 ↓ 1.23 GB ↑ 456 MB" for the tray tooltip; empty without history.
  QString TodayText() const;

  // The interface the meter reads now (the last one recorded).
  TInterfaceKey Watched() const;
  std::int64_t Now() const { return FClock(); }
  QTimer* FlushTimer() const { return FTimer; }

  struct TShared;

 signals:
  // Something the user must be told; error: an error box, else a warning.
  void Message(const QString& text, bool error);
  // A tray notification (the monthly allowance).
  void Notify(const QString& title, const QString& text);
  // The database changed (a flush, an allowance set), or today's figure
  // was read afresh for a new SetAllPhysical.
  void Changed();
  void AppRecordingChanged(bool on);
  // Another writer holds the history (text: one line saying so, in the
  // language in use); a waiting keeper tries the lock every kLockPollMs.
  void Busy(const QString& text);
  // The keeper took the lock and writes from now on.
  void StartedWriting();

 private:
  void StopWorker();
  // The kernel deleted links: their last bytes, from their final counters.
  void LinksDeleted();
  void Stop();

  std::string FPath;
  TClock FClock;
  QTimer* FTimer;
  int FEndWaitMs = kEndWaitMs;
  bool FActive = false;
  // Set when an ending gave up waiting: the worker is not waited for again.
  bool FAbandoned = false;
  bool FMessageAtOpen = false;
  QString FProblem;
  // What the tick and the worker share; the worker holds it too, so that
  // one that could not be waited for outlives this object safely.
  std::shared_ptr<TShared> FShared;
  std::unique_ptr<ILinkDeletions> FDeletions;
  QSocketNotifier* FDeletionNotifier = nullptr;
  std::vector<TLink> FDeleted;
  // This thread's copy of SetAllPhysical's, for the window.
  bool FAllPhysicalShown = false;
  std::vector<std::string> FExcluded;
  bool FRecordingApps = false;
};
