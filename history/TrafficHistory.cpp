// SPDX-License-Identifier: MIT
#include "history/TrafficHistory.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "core/PathOwner.h"
#include "history/AllowanceTable.h"
#include "history/AppDayRecorder.h"
#include "history/AppTrafficTable.h"
#include "history/HistoryFileCheck.h"
#include "history/HistorySchema.h"
#include "history/LinkCountersTable.h"
#include "history/LocalCalendar.h"
#include "history/SqliteStatement.h"

namespace {

constexpr int kBusyTimeoutMs = 250;
// A connection beside the writer (zindrel --allowance, a meter while a
// recorder writes) waits out the writer's flush.
constexpr int kBesideBusyTimeoutMs = 5000;

bool IsDamage(int code) {
  code &= 0xff;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Why an SQLite call failed, in the user's words: a message text of its
// own, translated with the message it goes into (argument %2, kReasonArg).
// SQLite's own English text would not be.
const char* Reason(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ZD_TRANSLATE_NOOP("EZDError", "ほかのプログラムが使用中です");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return ZD_TRANSLATE_NOOP("EZDError", "読み書きできません");
    case SQLITE_FULL:
      return ZD_TRANSLATE_NOOP("EZDError", "ディスクがいっぱいです");
    case SQLITE_IOERR:
      return ZD_TRANSLATE_NOOP("EZDError", "読み書きに失敗しました");
    case SQLITE_NOMEM:
      return ZD_TRANSLATE_NOOP("EZDError", "メモリが足りません");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ZD_TRANSLATE_NOOP("EZDError", "ファイルが壊れています");
    default:
      return ZD_TRANSLATE_NOOP("EZDError", "データベースのエラーです");
  }
}
constexpr std::uint32_t kReasonArg = 1u << 1;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

struct THistoryStore::TImpl {
  sqlite3* Db = nullptr;
  bool AtRest = false;  // opened immutable: no writer had it open
  TStatement Begin, Commit, Rollback, InsertInterface, FindInterface, AddBucket, ListInterfaces,
      SelectBuckets, SetPhysical;
  TAllowanceTable Allowances;
  TAppTrafficTable Apps;
  TLinkCountersTable Links;
  std::map<std::pair<std::string, std::string>, std::int64_t> Ids;
  // What the interfaces table says of each stored interface's physical
  // flag, as this store last wrote or found it: an unchanged class costs
  // no write.
  std::map<std::pair<std::string, std::string>, bool> Physical;

  ~TImpl() { Close(); }

  void Close() {
    for (TStatement* s : {&Begin, &Commit, &Rollback, &InsertInterface, &FindInterface, &AddBucket,
                          &ListInterfaces, &SelectBuckets, &SetPhysical})
      *s = TStatement();
    Allowances.Close();
    Apps.Close();
    Links.Close();
    Ids.clear();
    Physical.clear();
    if (Db != nullptr) sqlite3_close_v2(Db);
    Db = nullptr;
  }

  void Exec(const char* sql) const { ExecSql(Db, sql); }

  std::string TextOf(const char* sql) const {
    TStatement s(Db, sql);
    std::string text = s.Step() ? s.Text(0) : std::string();
    s.Reset();
    return text;
  }

  // Opens and checks the file; throws ESqlite. Returns the schema version
  // the file had; one newer than this program's (older, for a reader) is
  // left as it is, closed to use.
  // beside: a reader's checks, but a connection that may write settings
  // (allowances, their announcements) beside another process's writer.
  int Open(const std::string& path, bool readOnly = false, bool beside = false) {
    Close();
    // A reader of a history no writer has open takes it as it lies: no
    // -wal or -shm made beside it, in a folder it may not even write.
    AtRest = readOnly && !beside && HistoryAtRest(path);
    const std::string uri = HistoryUri(path, !readOnly ? "mode=rwc"
                                             : beside  ? "mode=rw"
                                             : AtRest  ? "mode=ro&immutable=1"
                                                       : "mode=ro");
    const int flags = !readOnly ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                      : beside  ? SQLITE_OPEN_READWRITE
                                : SQLITE_OPEN_READONLY;
    const int rc = sqlite3_open_v2(uri.c_str(), &Db, flags | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) throw ESqlite{rc};
    sqlite3_extended_result_codes(Db, 1);
    sqlite3_busy_timeout(Db, beside ? kBesideBusyTimeoutMs : kBusyTimeoutMs);
    // The meter runs all day beside the user's work: its cache of database
    // pages stays small (the default of 2 MiB fills with a long history at
    // the first check below and would stay resident); the system's file
    // cache serves the rare rereads.
    Exec("PRAGMA cache_size=-128");
    // A damaged file shows here (not a database, or broken pages), to the
    // writer and to a reader alike: a damaged page is never read as zeros.
    if (TextOf("PRAGMA quick_check") != "ok") throw ESqlite{SQLITE_CORRUPT};
    // A newer program's file is left exactly as it is.
    const int found = StoredSchemaVersion(Db);
    if (found > kSchemaVersion) return found;
    // A reader takes the file as its writer made it: in write-ahead
    // logging, which lets it read beside a writer's transaction.
    if (readOnly && found < kSchemaVersion) return found;
    if (!readOnly) Exec("PRAGMA journal_mode=WAL");
    // Each commit reaches the disk: a power loss costs at most the last flush.
    if (!readOnly) Exec("PRAGMA synchronous=FULL");
    Exec("PRAGMA foreign_keys=ON");
    if (!readOnly && found < kSchemaVersion) MigrateSchema(Db, found);
    Begin = TStatement(Db, "BEGIN IMMEDIATE");
    Commit = TStatement(Db, "COMMIT");
    Rollback = TStatement(Db, "ROLLBACK");
    InsertInterface = TStatement(Db,
                                 "INSERT INTO interfaces(name, address, first_seen_utc) "
                                 "VALUES(?1, ?2, ?3) ON CONFLICT(name, address) DO NOTHING");
    FindInterface = TStatement(Db, "SELECT id FROM interfaces WHERE name = ?1 AND address = ?2");
    AddBucket = TStatement(Db,
                           "INSERT INTO traffic(interface_id, slot, received, sent) "
                           "VALUES(?1, ?2, ?3, ?4) ON CONFLICT(interface_id, slot) DO UPDATE SET "
                           "received = received + excluded.received, sent = sent + excluded.sent");
    ListInterfaces =
        TStatement(Db, "SELECT id, name, address, physical FROM interfaces ORDER BY id");
    SetPhysical =
        TStatement(Db, "UPDATE interfaces SET physical = ?3 WHERE name = ?1 AND address = ?2");
    SelectBuckets = TStatement(Db,
                               "SELECT slot, received, sent FROM traffic WHERE interface_id = ?1 "
                               "AND slot >= ?2 AND slot < ?3 ORDER BY slot");
    Allowances.Prepare(Db);
    Apps.Prepare(Db);
    Links.Prepare(Db);
    return found;
  }

  // The id of an interface, added when new (inside the caller's transaction).
  std::int64_t IdOf(const std::string& name, const std::string& address, std::int64_t nowUtc,
                    std::map<std::pair<std::string, std::string>, std::int64_t>& added) {
    const auto key = std::pair{name, address};
    if (auto it = Ids.find(key); it != Ids.end()) return it->second;
    if (auto it = added.find(key); it != added.end()) return it->second;
    InsertInterface.Bind(1, name).Bind(2, address).Bind(3, nowUtc).Run();
    FindInterface.Bind(1, name).Bind(2, address);
    if (!FindInterface.Step()) throw ESqlite{SQLITE_INTERNAL};
    const std::int64_t id = FindInterface.Int(0);
    FindInterface.Reset();
    added.emplace(key, id);
    return id;
  }
};

namespace {

EZDError OpenFailure(const std::string& path, int code) {
  return EZDError(ZD_TRANSLATE_NOOP("EZDError",
                                    "通信量の履歴ファイル %1 を開けません: %2。\n"
                                    "通信量の履歴は記録されません。"),
                  {path, Reason(code)}, kReasonArg);
}

EZDError WriteFailure(const std::string& path, int code) {
  return EZDError(ZD_TRANSLATE_NOOP("EZDError",
                                    "通信量の履歴ファイル %1 に書き込めません: %2。\n"
                                    "書き込めるようになるまで、記録は保留されます。"),
                  {path, Reason(code)}, kReasonArg);
}

EZDError ReadFailure(const std::string& path, int code) {
  return EZDError(ZD_TRANSLATE_NOOP("EZDError", "通信量の履歴ファイル %1 を読めません: %2。"),
                  {path, Reason(code)}, kReasonArg);
}

// Renames the damaged file and its write-ahead log and shared-memory index
// (which belong to it) out of the way, never over an existing file; returns
// the new name. Where one of them cannot be moved, those already moved go
// back and this throws: a new database must not start beside the old log,
// which SQLite would take for its own.
std::string MoveAside(const std::string& path, std::int64_t nowUtc) {
  const std::string stamp = path + ".damaged-" + LocalStampText(nowUtc);
  std::string target = stamp;
  for (int n = 2; Exists(target) || Exists(target + "-wal") || Exists(target + "-shm"); ++n)
    target = stamp + "-" + std::to_string(n);
  std::vector<std::string> moved;
  for (const std::string suffix : {"", "-wal", "-shm"}) {
    const std::string from = path + suffix;
    if (!suffix.empty() && !Exists(from)) continue;
    if (std::rename(from.c_str(), (target + suffix).c_str()) != 0) {
      const int error = errno;
      for (const std::string& back : moved)
        std::rename((target + back).c_str(), (path + back).c_str());
      throw EZDError(ZD_TRANSLATE_NOOP("EZDError",
                                       "通信量の履歴ファイル %1 が壊れていますが、%2 を移せません: "
                                       "%3。\n通信量の履歴は記録されません。"),
                     {path, from, std::strerror(error)});
    }
    moved.push_back(suffix);
  }
  return target;
}

}  // namespace

THistoryStore::THistoryStore(std::string path, std::int64_t nowUtc)
    : FPath(std::move(path)), FImpl(std::make_unique<TImpl>()) {
  // Before the lock: nothing is made in another user's folder.
  CheckHistoryFile(FPath, THistoryAccess::Writer);
  TakeWriterLock();
  int found = 0;
  try {
    found = FImpl->Open(FPath);
  } catch (const ESqlite& e) {
    if (!IsDamage(e.Code)) {
      FImpl->Close();
      throw OpenFailure(FPath, e.Code);
    }
    FImpl->Close();
    const std::string aside = MoveAside(FPath, nowUtc);
    FNotice = EZDError(ZD_TRANSLATE_NOOP("EZDError",
                                         "通信量の履歴ファイルが壊れていたため %1 として残し、"
                                         "新しい履歴を始めました。"),
                       {aside});
    try {
      found = FImpl->Open(FPath);
    } catch (const ESqlite& again) {
      FImpl->Close();
      throw OpenFailure(FPath, again.Code);
    }
  }
  if (found > kSchemaVersion) {
    FImpl->Close();
    throw EZDError(ZD_TRANSLATE_NOOP("EZDError",
                                     "通信量の履歴ファイル %1 は、この版より新しい Zindrel "
                                     "が作ったものです。\n通信量の履歴は記録されません。"),
                   {FPath});
  }
}

THistoryStore::THistoryStore(std::string path, TReadOnly)
    : THistoryStore(std::move(path), kReadOnly, false) {}

THistoryStore::THistoryStore(std::string path, TBesideWriter)
    : THistoryStore(std::move(path), kReadOnly, true) {}

THistoryStore::THistoryStore(std::string path, TReadOnly, bool beside)
    : FPath(std::move(path)), FImpl(std::make_unique<TImpl>()) {
  CheckHistoryFile(FPath, THistoryAccess::Reader);
  int found = 0;
  try {
    found = FImpl->Open(FPath, true, beside);
  } catch (const ESqlite& e) {
    FImpl->Close();
    if (IsDamage(e.Code))
      throw EZDError(ZD_TRANSLATE_NOOP("EZDError",
                                       "通信量の履歴ファイル %1 は壊れています。どこが壊れて"
                                       "いるかは sqlite3 で PRAGMA quick_check を実行すると"
                                       "わかります。"),
                     {FPath});
    throw ReadFailure(FPath, e.Code);
  }
  // Version 0 is an SQLite file the meter never made a history of.
  if (found == 0) {
    FImpl->Close();
    throw EZDError(
        ZD_TRANSLATE_NOOP("EZDError", "通信量の履歴ファイル %1 は通信量の履歴ではありません: %2。"),
        {FPath, ZD_TRANSLATE_NOOP("EZDError", "Zindrel の表がありません")}, kReasonArg);
  }
  if (found < kSchemaVersion) {
    FImpl->Close();
    throw EZDError(ZD_TRANSLATE_NOOP("EZDError",
                                     "通信量の履歴ファイル %1 は古い形式です。Zindrel "
                                     "を一度起動すると新しい形式になります。"),
                   {FPath});
  }
  if (found > kSchemaVersion) {
    FImpl->Close();
    throw EZDError(ZD_TRANSLATE_NOOP("EZDError",
                                     "通信量の履歴ファイル %1 は、この版より新しい Zindrel "
                                     "が作ったものです。"),
                   {FPath});
  }
}

THistoryStore::~THistoryStore() = default;

bool THistoryStore::AtRest() const {
  return FImpl->AtRest;
}

THistoryStore::TWriterLock::~TWriterLock() {
  if (Fd >= 0) ::close(Fd);
}

// An flock on "<path>.lock", kept for the store's life: two meters adding
// the same traffic to one file would count it twice. The kernel drops it
// when the process ends, however it ends.
void THistoryStore::TakeWriterLock() {
  const std::string lockPath = FPath + ".lock";
  // Never through a link: one planted there would make a file wherever its
  // owner chose. Nor another user's file, which its owner could hold.
  const int fd =
      ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0 && errno != ELOOP) throw OpenFailure(FPath, SQLITE_CANTOPEN);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !IsTrustedOwner(st.st_uid)) {
    if (fd >= 0) ::close(fd);
    throw EZDError(
        ZD_TRANSLATE_NOOP("EZDError",
                          "通信量の履歴ファイルのロック %1 は、このユーザーの通常のファイルでは"
                          "ありません。\n通信量の履歴は記録されません。"),
        {lockPath});
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    throw EHistoryBusy(
        ZD_TRANSLATE_NOOP("EZDError",
                          "通信量の履歴ファイル %1 には、ほかの Zindrel が記録しています。"
                          "\nこの Zindrel は通信量の履歴を記録しません。"),
        {FPath});
  }
  // A file system without flock (some network mounts) leaves SQLite's own
  // locking as the only guard, as before.
  FWriterLock.Fd = fd;
}

void THistoryStore::Flush(const THistoryRecorder& recorder, std::int64_t nowUtc,
                          const TAppDayRecorder* apps, const TLinkCounters* links) {
  if (recorder.Empty() && recorder.Classes().empty() && (apps == nullptr || apps->Empty()) &&
      links == nullptr)
    return;
  TImpl& db = *FImpl;
  std::map<std::pair<std::string, std::string>, std::int64_t> added;
  std::map<std::pair<std::string, std::string>, bool> classified;
  try {
    db.Begin.Run();
    try {
      std::vector<std::int64_t> ids(recorder.Interfaces().size(), -1);
      for (const THistoryRecorder::TPending& p : recorder.Pending()) {
        std::int64_t& id = ids[p.Interface];
        if (id < 0) {
          const TInterfaceKey& key = recorder.Interfaces()[p.Interface];
          id = db.IdOf(key.Name, AddressText(key.Address), nowUtc, added);
        }
        db.AddBucket.Bind(1, id).Bind(2, p.Slot).Bind(3, p.Bytes.Received).Bind(4, p.Bytes.Sent);
        db.AddBucket.Run();
      }
      // After the buckets, so that an interface stored by this flush gets
      // its class too. Interfaces with no row (no traffic yet) get none.
      for (const THistoryRecorder::TClass& c : recorder.Classes()) {
        auto key = std::pair{c.Key.Name, AddressText(c.Key.Address)};
        if (auto it = db.Physical.find(key); it != db.Physical.end() && it->second == c.Physical)
          continue;
        db.SetPhysical.Bind(1, key.first).Bind(2, key.second).Bind(3, c.Physical ? 1 : 0).Run();
        if (sqlite3_changes(db.Db) > 0) classified.insert_or_assign(std::move(key), c.Physical);
      }
      if (apps != nullptr) db.Apps.Add(*apps);
      if (links != nullptr) db.Links.Replace(links->Links, links->Run);
      db.Commit.Run();
    } catch (const ESqlite&) {
      db.Rollback.Reset();
      sqlite3_exec(db.Db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (const ESqlite& e) {
    throw WriteFailure(FPath, e.Code);
  }
  db.Ids.merge(added);
  for (auto& [key, physical] : classified) db.Physical.insert_or_assign(key, physical);
}

std::vector<TStoredInterface> THistoryStore::Interfaces() {
  std::vector<TStoredInterface> list;
  try {
    TStatement& s = FImpl->ListInterfaces;
    while (s.Step()) list.push_back({s.Int(0), s.Text(1), s.Text(2), s.Int(3) != 0});
  } catch (const ESqlite& e) {
    throw ReadFailure(FPath, e.Code);
  }
  return list;
}

std::vector<TInterfaceKey> THistoryStore::PhysicalInterfaces() {
  std::vector<TInterfaceKey> keys;
  for (const TStoredInterface& i : Interfaces()) {
    if (!i.Physical) continue;
    TInterfaceKey key;
    key.Name = i.Name;
    ParseAddressText(i.Address, key.Address);
    keys.push_back(std::move(key));
  }
  return keys;
}

std::optional<std::int64_t> THistoryStore::FindInterface(const TInterfaceKey& key) {
  try {
    TStatement& s = FImpl->FindInterface;
    s.Bind(1, key.Name).Bind(2, AddressText(key.Address));
    if (!s.Step()) return std::nullopt;
    const std::int64_t id = s.Int(0);
    s.Reset();
    return id;
  } catch (const ESqlite& e) {
    throw ReadFailure(FPath, e.Code);
  }
}

std::vector<TTrafficBucket> THistoryStore::Buckets(std::int64_t interfaceId, std::int64_t fromUtc,
                                                   std::int64_t toUtc) {
  std::vector<TTrafficBucket> buckets;
  try {
    TStatement& s = FImpl->SelectBuckets;
    s.Bind(1, interfaceId)
        .Bind(2, SlotOf(fromUtc + kSlotSeconds - 1))
        .Bind(3, SlotOf(toUtc + kSlotSeconds - 1));
    while (s.Step()) buckets.push_back({s.Int(0), {s.Int(1), s.Int(2)}});
  } catch (const ESqlite& e) {
    throw ReadFailure(FPath, e.Code);
  }
  return buckets;
}

TTrafficTotals THistoryStore::Totals(std::int64_t interfaceId, std::int64_t fromUtc,
                                     std::int64_t toUtc) {
  TTrafficTotals sum;
  for (const TTrafficBucket& b : Buckets(interfaceId, fromUtc, toUtc)) sum += b.Bytes;
  return sum;
}

std::vector<TTrafficBucket> THistoryStore::Buckets(const std::vector<std::int64_t>& interfaceIds,
                                                   std::int64_t fromUtc, std::int64_t toUtc) {
  std::map<std::int64_t, TTrafficTotals> bySlot;
  for (const std::int64_t id : interfaceIds)
    for (const TTrafficBucket& b : Buckets(id, fromUtc, toUtc)) bySlot[b.Slot] += b.Bytes;
  std::vector<TTrafficBucket> buckets;
  buckets.reserve(bySlot.size());
  for (const auto& [slot, bytes] : bySlot) buckets.push_back({slot, bytes});
  return buckets;
}

TTrafficTotals THistoryStore::Totals(const std::vector<std::int64_t>& interfaceIds,
                                     std::int64_t fromUtc, std::int64_t toUtc) {
  TTrafficTotals sum;
  for (const std::int64_t id : interfaceIds) sum += Totals(id, fromUtc, toUtc);
  return sum;
}

std::optional<TAllowance> THistoryStore::Allowance(std::int64_t interfaceId) {
  try {
    return FImpl->Allowances.Of(interfaceId);
  } catch (const ESqlite& e) {
    throw ReadFailure(FPath, e.Code);
  }
}

void THistoryStore::SetAllowance(std::int64_t interfaceId,
                                 const std::optional<TAllowance>& allowance) {
  try {
    FImpl->Allowances.Set(interfaceId, allowance);
  } catch (const ESqlite& e) {
    throw WriteFailure(FPath, e.Code);
  }
}

std::optional<TAllowance> THistoryStore::GroupAllowance(const std::string& group) {
  try {
    return FImpl->Allowances.OfGroup(group);
  } catch (const ESqlite& e) {
    throw ReadFailure(FPath, e.Code);
  }
}

void THistoryStore::SetGroupAllowance(const std::string& group,
                                      const std::optional<TAllowance>& allowance) {
  try {
    FImpl->Allowances.SetGroup(group, allowance);
  } catch (const ESqlite& e) {
    throw WriteFailure(FPath, e.Code);
  }
}

std::vector<std::string> THistoryStore::OtherSources(const std::string& interface,
                                                     const std::string& kind,
                                                     const std::string& firstDay,
                                                     const std::string& lastDay) {
  try {
    return FImpl->Apps.OtherSources(interface, kind, firstDay, lastDay);
  } catch (const ESqlite& e) {
    throw ReadFailure(FPath, e.Code);
  }
}

void THistoryStore::ChangeAllowanceOf(std::int64_t interfaceId, const std::string* group,
                                      const TAllowanceChange& change) {
  TImpl& db = *FImpl;
  try {
    db.Begin.Run();
    try {
      std::optional<TAllowance> allowance =
          group != nullptr ? db.Allowances.OfGroup(*group) : db.Allowances.Of(interfaceId);
      if (change(allowance)) {
        if (group != nullptr)
          db.Allowances.SetGroup(*group, allowance);
        else
          db.Allowances.Set(interfaceId, allowance);
      }
      db.Commit.Run();
    } catch (...) {
      db.Rollback.Reset();
      sqlite3_exec(db.Db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (const ESqlite& e) {
    throw EZDError(
        ZD_TRANSLATE_NOOP("EZDError", "通信量の履歴ファイル %1 の上限を変えられません: %2。"),
        {FPath, Reason(e.Code)}, kReasonArg);
  }
}

void THistoryStore::ChangeAllowance(std::int64_t interfaceId, const TAllowanceChange& change) {
  ChangeAllowanceOf(interfaceId, nullptr, change);
}

void THistoryStore::ChangeGroupAllowance(const std::string& group, const TAllowanceChange& change) {
  ChangeAllowanceOf(-1, &group, change);
}

std::vector<TAppTotal> THistoryStore::AppTotals(const std::string& interface,
                                                const std::string& firstDay,
                                                const std::string& lastDay) {
  try {
    return FImpl->Apps.Totals(interface, firstDay, lastDay);
  } catch (const ESqlite& e) {
    throw ReadFailure(FPath, e.Code);
  }
}

std::vector<TStoredLinkMark> THistoryStore::LinkCounters() {
  try {
    return FImpl->Links.All();
  } catch (const ESqlite& e) {
    throw ReadFailure(FPath, e.Code);
  }
}

bool THistoryStore::RecordApps() {
  try {
    return FImpl->Apps.Preference(kRecordApps).value_or(0) != 0;
  } catch (const ESqlite& e) {
    throw ReadFailure(FPath, e.Code);
  }
}

void THistoryStore::SetRecordApps(bool on) {
  try {
    FImpl->Apps.SetPreference(kRecordApps, on ? 1 : 0);
  } catch (const ESqlite& e) {
    throw WriteFailure(FPath, e.Code);
  }
}

std::string HistoryPathBeside(const std::string& settingsPath) {
  const std::size_t slash = settingsPath.rfind('/');
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::string stem = settingsPath.substr(nameAt);
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".ini") == 0)
    stem.resize(stem.size() - 4);
  if (stem.empty()) stem = "Zindrel";
  return settingsPath.substr(0, nameAt) + stem + THistoryStore::kFileSuffix;
}
