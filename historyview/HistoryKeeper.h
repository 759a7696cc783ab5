#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/HistoryRecorder.h"
#include "history/LinkTraffic.h"
#include "history/LocalCalendar.h"
#include "history/TrafficHistory.h"
#include "links/Links.h"

class QTimer;

// The meter's traffic history at run time: the sampler's deltas recorded in
// memory on each tick, every interface's bytes from one dump of all links
// per flush (TLinkTraffic counts each byte once), written to the database
// by a timer (once a minute) and at every ending, today's totals for the tray tooltip, and the
// monthly allowance's notifications. A database that cannot be used costs the meter nothing: one
// message, and the meter goes on without history.
class THistoryKeeper : public QObject {
  Q_OBJECT

 public:
  // Seconds since the Unix epoch (UTC).
  using TClock = std::function<std::int64_t()>;

  static constexpr int kDefaultFlushMs = 60'000;
  // The flush period: ZINDREL_HISTORY_FLUSH_MS where set (tests), else a minute.
  static int FlushIntervalFromEnvironment();

  THistoryKeeper(std::string databasePath, int flushIntervalMs, TClock clock = {},
                 QObject* parent = nullptr);
  ~THistoryKeeper() override;

  // Where every interface's counters come from: one Read per flush (the
  // kernel's dump in the program, a script in tests), and the sysfs that
  // tells the physical ones. Without a source only the watched interface's
  // ticks are recorded. Call before Open.
  void SetLinkSource(std::unique_ptr<ILinkSource> source, TSysfsNet sysfs = TSysfsNet());

  // Opens the database, takes the first look at the links (the baseline)
  // and starts the flush timer; false (after a Message) when there is no
  // history this run.
  bool Open();
  bool Active() const { return FStore != nullptr; }
  // The last thing Message told ("" when nothing), for whoever asks later.
  const QString& Problem() const { return FProblem; }
  const std::string& DatabasePath() const { return FPath; }

  // On the tick: the octets the sampler counted on the interface it read.
  // Touches no file.
  void Record(const char* name, const std::uint8_t* address, std::int64_t received,
              std::int64_t sent);
  // Reads every link's counters, then writes what was recorded, in one
  // transaction. A failure is told once; the bytes stay pending and go in
  // with a later flush.
  void Flush();
  // The flush at an ending: quiet tells a failure on stderr (nothing may
  // wait for the user then), else as Flush does.
  void FlushAtEnd(bool quiet);

  // What "all physical interfaces" adds up: every interface stored as
  // physical, less the names excluded (kept also while the meter shows one
  // interface, for the allowance of the group); shown: the meter shows
  // them, and today's totals are their sum. Reads the database.
  void SetAllPhysical(bool shown, std::vector<std::string> excluded);
  bool AllPhysicalShown() const { return FAllPhysicalShown; }
  // The stored interfaces all physical interfaces add up now.
  std::vector<std::int64_t> AllPhysicalIds() const;
  // "すべての物理インターフェース", in the language in use.
  static QString AllPhysicalName();

  // Today's bytes (local day) of the interface the meter reads: stored plus
  // pending; for all physical interfaces, their stored bytes (the history
  // records every interface at each flush).
  TTrafficTotals Today() const;
  // "今日 ↓ 1.23 GB ↑ 456 MB" for the tray tooltip; empty without history.
  QString TodayText() const;

  // The interface the meter reads now (the last one recorded).
  const TInterfaceKey& Watched() const { return FWatched; }
  THistoryStore* Store() const { return FStore.get(); }
  std::int64_t Now() const { return FClock(); }
  QTimer* FlushTimer() const { return FTimer; }

 signals:
  // Something the user must be told; error: an error box, else a warning.
  void Message(const QString& text, bool error);
  // A tray notification (the monthly allowance).
  void Notify(const QString& title, const QString& text);
  // The database changed (a flush, an allowance set).
  void Changed();

 private:
  void DumpLinks();
  void AfterFlush();
  void RefreshToday();
  void CheckAllowances();

  std::string FPath;
  TClock FClock;
  QTimer* FTimer;
  std::unique_ptr<THistoryStore> FStore;
  THistoryRecorder FRecorder;
  std::unique_ptr<ILinkSource> FLinkSource;
  TSysfsNet FSysfs;
  TLinkTraffic FLinkTraffic;
  std::vector<TLink> FLinks;
  TInterfaceKey FWatched;
  bool FWatchedKnown = false;
  bool FRefreshQueued = false;
  TLocalSpan FDay;
  TTrafficTotals FTodayStored;
  bool FWriteFailureTold = false;
  QString FProblem;
  bool FAllPhysicalShown = false;
  std::vector<std::string> FExcluded;
};
