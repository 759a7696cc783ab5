// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Error.h"
#include "history/BetweenRuns.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryTypes.h"

// The traffic history on disk: an SQLite database beside the settings file.
// Every call here touches the file; none belongs on the sampling tick.
// Failures throw EZDError with the message the user sees, naming the file.

struct TStoredInterface {
  std::int64_t Id = 0;
  std::string Name;
  std::string Address;  // "aa:bb:cc:dd:ee:ff" or ""
  // Physical (a card, Wi-Fi, a modem: see links/Links.h) when last seen.
  bool Physical = false;
};

// A monthly allowance: LimitBytes of received plus sent per period, the
// period starting at local midnight on ResetDay (1 to 31). Thresholds are
// the percentages of the limit announced, ascending (see
// history/Allowance.h); NotifiedPercent is the highest of them announced in
// the period starting at NotifiedPeriod (0: none yet).
struct TAllowance {
  std::int64_t LimitBytes = 0;
  int ResetDay = 1;
  std::int64_t NotifiedPeriod = 0;
  int NotifiedPercent = 0;
  std::vector<int> Thresholds = {80, 100};

  bool operator==(const TAllowance&) const = default;
};

// An application's bytes over some days, as stored; an empty App is Other.
struct TAppTotal {
  std::string App;
  std::string Name;
  TTrafficTotals Bytes;

  bool operator==(const TAppTotal&) const = default;
};

class TAppDayRecorder;

// Another writer (of this process or another) holds the history's lock.
class EHistoryBusy : public EZDError {
 public:
  using EZDError::EZDError;
};

class THistoryStore {
 public:
  // The default settings file's history; NAME.ini keeps NAME-history.sqlite3.
  static constexpr const char* kFileName = "Zindrel-history.sqlite3";
  static constexpr const char* kFileSuffix = "-history.sqlite3";
  static constexpr int kSchemaVersion = 7;

  // Opens the database at path for this store alone (where another store,
  // of this process or another, holds it, throws saying so), creating it
  // and its tables when missing and bringing an older schema up to date. A
  // damaged file is renamed to "<path>.damaged-YYYYMMDD-HHMMSS" (local time
  // of nowUtc) and a new one is started; Notice() then says so. Throws when
  // the file cannot be opened or written (read-only folder, locked by
  // another program, disk full), comes from a newer version of the program,
  // or is damaged and cannot be moved aside with its "-wal" and "-shm" files
  // (all of them are then left as they were).
  THistoryStore(std::string path, std::int64_t nowUtc);
  // A second connection that only reads, beside the writer (of this
  // process or another): no lock file, no schema changes, no repair. The
  // file must exist and be in this version's schema; else throws.
  struct TReadOnly {};
  static constexpr TReadOnly kReadOnly{};
  THistoryStore(std::string path, TReadOnly);
  // The same checks as a reader, but allowed to write what is set rather
  // than counted (allowances and what was announced of them, the choice of
  // recording applications) while another process holds the writer's lock.
  // Flush is never called on it.
  struct TBesideWriter {};
  static constexpr TBesideWriter kBesideWriter{};
  THistoryStore(std::string path, TBesideWriter);
  ~THistoryStore();
  THistoryStore(const THistoryStore&) = delete;
  THistoryStore& operator=(const THistoryStore&) = delete;

  const std::string& Path() const { return FPath; }
  // A reader that found no writer took the file as it lay then (immutable):
  // it sees nothing written later, and is to be opened afresh to.
  bool AtRest() const;
  // What the user should be told about the opening ("" when nothing).
  const std::optional<EZDError>& Notice() const { return FNotice; }

  // The calls that write fail (throw) on a read-only store.

  // Adds every pending bucket of the recorder to the stored one, and stores
  // its classes (physical or not) of the interfaces that have rows, in one
  // transaction: all of it or, on a failure (which throws), nothing. The
  // applications' day totals and the links' counters (when given) go in
  // with them; the counters replace those stored.
  void Flush(const THistoryRecorder& recorder, std::int64_t nowUtc,
             const TAppDayRecorder* apps = nullptr, const TLinkCounters* links = nullptr);
  // The links' counters as the last flush that had them stored them.
  std::vector<TStoredLinkMark> LinkCounters();

  // Every interface ever recorded, in the order first seen.
  std::vector<TStoredInterface> Interfaces();
  std::optional<std::int64_t> FindInterface(const TInterfaceKey& key);
  // The stored interfaces that were physical when last seen, in the order
  // first seen. An interface that is gone keeps its last class.
  std::vector<TInterfaceKey> PhysicalInterfaces();
  // The stored buckets of an interface in [fromUtc, toUtc), oldest first.
  std::vector<TTrafficBucket> Buckets(std::int64_t interfaceId, std::int64_t fromUtc,
                                      std::int64_t toUtc);
  TTrafficTotals Totals(std::int64_t interfaceId, std::int64_t fromUtc, std::int64_t toUtc);
  // The same for several interfaces, added up slot by slot.
  std::vector<TTrafficBucket> Buckets(const std::vector<std::int64_t>& interfaceIds,
                                      std::int64_t fromUtc, std::int64_t toUtc);
  TTrafficTotals Totals(const std::vector<std::int64_t>& interfaceIds, std::int64_t fromUtc,
                        std::int64_t toUtc);

  std::optional<TAllowance> Allowance(std::int64_t interfaceId);
  // nullopt turns the allowance off.
  void SetAllowance(std::int64_t interfaceId, const std::optional<TAllowance>& allowance);
  // The allowance of a group of interfaces, by the group's name
  // (kAllPhysicalName: all physical interfaces); nullopt turns it off.
  // Reads an allowance (nullopt: none), lets change alter it, and stores
  // what change left when it returns true, in one transaction: nothing
  // written in between is lost. What change throws comes out unchanged,
  // after the transaction was rolled back.
  using TAllowanceChange = std::function<bool(std::optional<TAllowance>&)>;
  void ChangeAllowance(std::int64_t interfaceId, const TAllowanceChange& change);
  void ChangeGroupAllowance(const std::string& group, const TAllowanceChange& change);
  std::optional<TAllowance> GroupAllowance(const std::string& group);
  void SetGroupAllowance(const std::string& group, const std::optional<TAllowance>& allowance);

  // The applications' bytes on an interface (its name, or kAllPhysicalName)
  // over the local days [firstDay, lastDay] ("YYYY-MM-DD"), most first.
  std::vector<TAppTotal> AppTotals(const std::string& interface, const std::string& firstDay,
                                   const std::string& lastDay);
  // The programs that held UDP sockets (kind "udp") or whose connections
  // closed unseen ("closed") over those days, behind Other: sorted names.
  std::vector<std::string> OtherSources(const std::string& interface, const std::string& kind,
                                        const std::string& firstDay, const std::string& lastDay);
  // Whether the user asked for traffic per application to be recorded
  // (off until asked).
  bool RecordApps();
  void SetRecordApps(bool on);
  static constexpr const char* kRecordApps = "record_apps";

  struct TImpl;

 private:
  // An open lock file, closed (and so let go) with its owner.
  struct TWriterLock {
    int Fd = -1;
    TWriterLock() = default;
    TWriterLock(const TWriterLock&) = delete;
    TWriterLock& operator=(const TWriterLock&) = delete;
    ~TWriterLock();
  };
  void TakeWriterLock();
  void ChangeAllowanceOf(std::int64_t interfaceId, const std::string* group,
                         const TAllowanceChange& change);
  THistoryStore(std::string path, TReadOnly, bool beside);

  std::string FPath;
  std::optional<EZDError> FNotice;
  // Before FImpl: the database is closed before the lock is let go.
  TWriterLock FWriterLock;
  std::unique_ptr<TImpl> FImpl;
};

// The history of a settings file, in its folder: NAME-history.sqlite3 for
// NAME.ini (and for a NAME without ".ini").
std::string HistoryPathBeside(const std::string& settingsPath);
