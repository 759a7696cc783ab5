// SPDX-License-Identifier: MIT
// The database itself: what it keeps, what users can query, and what
// happens when it cannot be used. Real SQLite files in scratch folders.
#include "history/TrafficHistory.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/Error.h"
#include "history/HistoryRecorder.h"
#include "history/tests/HistoryTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class HistoryStore : public testing::Test {
 protected:
  TScratchDir Dir;
  std::string Path = Dir.File(THistoryStore::kFileName);
  TZoneScope Zone{"UTC"};
  const std::int64_t Now = Utc(2024, 5, 1, 10, 20);
};

TEST_F(HistoryStore, FlushesAddUpAndSurviveReopening) {
  THistoryRecorder recorder;
  {
    THistoryStore store(Path, Now);
    EXPECT_FALSE(store.Notice().has_value());
    recorder.Record("eth0", nullptr, 100, 10, Now);
    store.Flush(recorder, Now);
    recorder.ClearPending();
    recorder.Record("eth0", nullptr, 50, 5, Now + 60);  // same bucket, next flush
    recorder.Record("eth0", nullptr, 7, 0, Now + 900);  // next bucket
    store.Flush(recorder, Now + 900);
    recorder.ClearPending();
  }
  THistoryStore store(Path, Now);
  const auto id = store.FindInterface({"eth0", {}});
  ASSERT_TRUE(id);
  const auto buckets = store.Buckets(*id, Utc(2024, 5, 1), Utc(2024, 5, 2));
  ASSERT_EQ(buckets.size(), 2u);
  EXPECT_EQ(buckets[0].Slot * kSlotSeconds, Utc(2024, 5, 1, 10, 15));
  EXPECT_EQ(buckets[0].Bytes, (TTrafficTotals{150, 15}));
  EXPECT_EQ(buckets[1].Bytes, (TTrafficTotals{7, 0}));
}

// The documented schema: WAL journal, this version's number, and the stable view with
// UTC hours that sum the quarter hours and the devices sharing a name.
TEST_F(HistoryStore, SchemaAndTheUsersView) {
  const std::uint8_t a[6] = {2, 0, 0, 0, 0, 1}, b[6] = {2, 0, 0, 0, 0, 2};
  {
    THistoryStore store(Path, Now);
    THistoryRecorder recorder;
    recorder.Record("eth0", a, 1000, 1, Utc(2024, 5, 1, 23, 10));
    recorder.Record("eth0", a, 2000, 2, Utc(2024, 5, 1, 23, 50));
    recorder.Record("eth0", b, 4000, 4, Utc(2024, 5, 1, 23, 59));
    recorder.Record("wlan0", nullptr, 8, 8, Utc(2024, 5, 2, 0, 0));
    store.Flush(recorder, Now);
  }
  TOtherConnection db(Path);
  EXPECT_EQ(db.Text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(db.Int("PRAGMA user_version"), THistoryStore::kSchemaVersion);
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM traffic_by_hour"), 2);
  EXPECT_EQ(db.Text("SELECT interface || ' ' || hour_utc || ' ' || received || ' ' || sent "
                    "FROM traffic_by_hour WHERE interface = 'eth0'"),
            "eth0 2024-05-01T23 7000 7");
  EXPECT_EQ(db.Text("SELECT hour_utc FROM traffic_by_hour WHERE interface = 'wlan0'"),
            "2024-05-02T00");
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM interfaces WHERE name = 'eth0'"), 2);
}

// Years of quarter hours (a few MiB of pages) are checked and read at every
// start; what SQLite keeps of them in memory stays far below its default
// cache of 2 MiB, which a meter running all day would otherwise hold.
TEST_F(HistoryStore, ALongHistoryKeepsLittleInMemory) {
  const std::int64_t first = Utc(2020, 1, 1) / kSlotSeconds;
  { THistoryStore store(Path, Now); }
  {
    TOtherConnection db(Path);
    ASSERT_EQ(db.Exec("INSERT INTO interfaces(id, name, first_seen_utc) VALUES(1, 'eth0', 0);"
                      "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n "
                      "WHERE k < 4 * 35040) "
                      "INSERT INTO traffic SELECT 1, " +
                      std::to_string(first) + " + k, 1000000 + k, 1000 + k FROM n"),
              SQLITE_OK);
  }
  ASSERT_GT(fs::file_size(Path), 2u << 20);
  sqlite3_memory_highwater(1);
  THistoryStore store(Path, Now);
  const auto id = store.FindInterface({"eth0", {}});
  ASSERT_TRUE(id);
  EXPECT_EQ(store.Buckets(*id, Utc(2023, 1, 1), Utc(2023, 2, 1)).size(), 31u * 96u);
  EXPECT_LT(sqlite3_memory_highwater(0), 512 << 10);
}

// Another program holds the write lock: the flush fails with a message
// naming the file, writes nothing, and the pending bytes go in whole later.
TEST_F(HistoryStore, FailedFlushWritesNothingAndKeepsThePending) {
  THistoryStore store(Path, Now);
  THistoryRecorder recorder;
  recorder.Record("eth0", nullptr, 100, 10, Now);
  store.Flush(recorder, Now);
  recorder.ClearPending();
  recorder.Record("eth0", nullptr, 30, 3, Now);
  recorder.Record("wlan0", nullptr, 9, 9, Now);
  {
    TOtherConnection other(Path);
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    try {
      store.Flush(recorder, Now);
      FAIL() << "a flush against a held lock succeeded";
    } catch (const EZDError& e) {
      EXPECT_NE(std::string(e.what()).find(Path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("使用中"), std::string::npos) << e.what();
    }
    other.Exec("ROLLBACK");
  }
  EXPECT_FALSE(store.FindInterface({"wlan0", {}}));
  store.Flush(recorder, Now);
  recorder.ClearPending();
  EXPECT_EQ(store.Totals(*store.FindInterface({"eth0", {}}), Now - 900, Now + 900),
            (TTrafficTotals{130, 13}));
  EXPECT_EQ(store.Totals(*store.FindInterface({"wlan0", {}}), Now - 900, Now + 900),
            (TTrafficTotals{9, 9}));
}

// The links' counters of a flush replace those of the one before, in its
// transaction (a failed flush leaves the older ones beside the older
// bytes), survive reopening, and keep 64-bit unsigned values whole.
TEST_F(HistoryStore, LinkCountersGoInWithTheBytesTheyAccountFor) {
  const TRunMark run{"0b6c1a52-6f3e-4d0c-9d37-2f7e5f0b8a11", 4026531840u, Now, 5000};
  TLinkCounters first{{{1, "lo", {}, 10, 10}, {2, "eth0", {2, 0, 0, 0, 0, 1}, 1000, 100}}, run};
  TLinkCounters second{{{2, "eth0", {2, 0, 0, 0, 0, 1}, UINT64_MAX - 5, 1ull << 63}}, run};
  second.Run.Utc = Now + 60;
  THistoryRecorder recorder;
  {
    THistoryStore store(Path, Now);
    EXPECT_TRUE(store.LinkCounters().empty());
    store.Flush(recorder, Now, nullptr, &first);
    const std::vector<TStoredLinkMark> stored = store.LinkCounters();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], (TStoredLinkMark{first.Links[0], run}));
    EXPECT_EQ(stored[1], (TStoredLinkMark{first.Links[1], run}));

    recorder.Record("eth0", nullptr, 30, 3, Now);
    TOtherConnection other(Path);
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    EXPECT_THROW(store.Flush(recorder, Now + 60, nullptr, &second), EZDError);
    other.Exec("ROLLBACK");
    EXPECT_EQ(store.LinkCounters().size(), 2u) << "a failed flush changed the counters";
    store.Flush(recorder, Now + 60, nullptr, &second);
  }
  THistoryStore store(Path, Now);
  EXPECT_EQ(store.LinkCounters(), (std::vector<TStoredLinkMark>{{second.Links[0], second.Run}}));
  // None known: the table is emptied.
  const TLinkCounters none;
  store.Flush(THistoryRecorder(), Now + 120, nullptr, &none);
  EXPECT_TRUE(store.LinkCounters().empty());
}

// A file that is not a database, and one whose pages were damaged: kept
// under a new name, byte for byte, and a new history starts.
TEST_F(HistoryStore, DamagedFilesAreMovedAsideAndANewOneStarts) {
  const std::string garbage(5000, 'x');
  std::string broken;
  {
    {
      THistoryStore store(Path, Now);
      THistoryRecorder recorder;
      for (int i = 0; i < 2000; ++i) recorder.Record("eth0", nullptr, 1, 1, Now + i * kSlotSeconds);
      store.Flush(recorder, Now);
    }
    broken = ReadAll(Path);
    ASSERT_GT(broken.size(), 3 * 4096u);
    // The header of the second page: its type byte no b-tree page has.
    broken.replace(4096, 16, std::string(16, '\xff'));
    fs::remove(Path);
  }
  for (const std::string& contents : {garbage, broken}) {
    SCOPED_TRACE(contents == garbage ? "garbage" : "broken pages");
    TScratchDir dir;
    const std::string path = dir.File(THistoryStore::kFileName);
    std::ofstream(path, std::ios::binary) << contents;
    THistoryStore store(path, Now);
    const std::string aside = path + ".damaged-20240501-102000";
    EXPECT_TRUE(ReadAll(aside) == contents) << "the moved file differs";
    ASSERT_TRUE(store.Notice().has_value());
    const std::string notice = store.Notice()->what();
    EXPECT_NE(notice.find(aside), std::string::npos) << notice;
    THistoryRecorder recorder;
    recorder.Record("eth0", nullptr, 5, 5, Now);
    store.Flush(recorder, Now);
    EXPECT_EQ(store.Totals(*store.FindInterface({"eth0", {}}), Now - 900, Now + 900),
              (TTrafficTotals{5, 5}));
  }
}

TEST_F(HistoryStore, ASecondDamagedFileInTheSameSecondKeepsTheFirst) {
  std::ofstream(Path + ".damaged-20240501-102000") << "first";
  std::ofstream(Path) << std::string(3000, 'y');
  THistoryStore store(Path, Now);
  EXPECT_EQ(ReadAll(Path + ".damaged-20240501-102000"), "first");
  EXPECT_TRUE(ReadAll(Path + ".damaged-20240501-102000-2") == std::string(3000, 'y'));
}

// The log of a damaged file goes with it: a new database never starts
// beside it, which SQLite would read as its own. Where the log cannot be
// moved (a mount on it, which SQLite cannot remove either; as root, in a
// mount namespace of this process's own), nothing is moved and the error
// names the log.
TEST_F(HistoryStore, ALogThatCannotBeMovedWithADamagedFileStopsANewHistory) {
  if (geteuid() != 0) GTEST_SKIP() << "a log that cannot be moved takes a mount (root)";
  const std::string log = Path + "-wal";
  const std::string cover = Dir.File("cover");
  std::ofstream(Path) << std::string(3000, 'y');
  std::ofstream(log) << "old log";
  std::ofstream(cover) << "old log";
  if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount(cover.c_str(), log.c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot mount here";
  try {
    THistoryStore store(Path, Now);
    FAIL() << "started a new history beside the damaged one's log";
  } catch (const EZDError& e) {
    EXPECT_NE(std::string(e.what()).find(log), std::string::npos) << e.what();
  }
  umount(log.c_str());
  EXPECT_EQ(ReadAll(Path), std::string(3000, 'y')) << "the damaged file was not put back";
  EXPECT_TRUE(fs::exists(log));
  EXPECT_FALSE(fs::exists(Path + ".damaged-20240501-102000"));
}

// A history of the first version (the schema it documented, made here by
// hand) is brought up to date in place: its traffic, allowances and view
// stay, and its interfaces start as not physical.
TEST_F(HistoryStore, AFirstVersionFileIsMigratedInPlace) {
  {
    TOtherConnection db(Path);
    ASSERT_EQ(db.Exec(kFirstVersionFile), SQLITE_OK);
  }
  {
    THistoryStore store(Path, Now);
    const auto id = store.FindInterface({"eth0", {2, 0, 0, 0, 0, 1}});
    ASSERT_TRUE(id);
    EXPECT_EQ(store.Totals(*id, 1904 * kSlotSeconds, 1905 * kSlotSeconds),
              (TTrafficTotals{500, 50}));
    EXPECT_EQ(store.Allowance(*id), (TAllowance{1000000, 5, 0, 0}));
    EXPECT_TRUE(store.PhysicalInterfaces().empty());
  }
  TOtherConnection db(Path);
  EXPECT_EQ(db.Int("PRAGMA user_version"), THistoryStore::kSchemaVersion);
  EXPECT_EQ(db.Int("SELECT received FROM traffic_by_hour WHERE interface = 'eth0'"), 500);
  EXPECT_EQ(db.Int("SELECT physical FROM interfaces WHERE name = 'eth0'"), 0);
}

// A file of the version before the list of thresholds: every row stays,
// each allowance gets the thresholds it had (80 and 100) and keeps what it
// announced; a list set afterwards is kept for interfaces and groups alike.
TEST_F(HistoryStore, AThirdVersionFileGetsThresholdsAndKeepsEveryRow) {
  {
    TOtherConnection db(Path);
    ASSERT_EQ(db.Exec(R"sql(
CREATE TABLE interfaces(id INTEGER PRIMARY KEY, name TEXT NOT NULL,
  address TEXT NOT NULL DEFAULT '', first_seen_utc INTEGER NOT NULL, physical INTEGER NOT NULL
  DEFAULT 0, UNIQUE(name, address));
CREATE TABLE traffic(interface_id INTEGER NOT NULL REFERENCES interfaces(id),
  slot INTEGER NOT NULL, received INTEGER NOT NULL DEFAULT 0, sent INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(interface_id, slot)) WITHOUT ROWID;
CREATE TABLE allowances(interface_id INTEGER PRIMARY KEY REFERENCES interfaces(id),
  limit_bytes INTEGER NOT NULL, reset_day INTEGER NOT NULL,
  notified_period_utc INTEGER NOT NULL DEFAULT 0, notified_percent INTEGER NOT NULL DEFAULT 0);
CREATE TABLE group_allowances(name TEXT PRIMARY KEY, limit_bytes INTEGER NOT NULL,
  reset_day INTEGER NOT NULL, notified_period_utc INTEGER NOT NULL DEFAULT 0,
  notified_percent INTEGER NOT NULL DEFAULT 0);
CREATE VIEW traffic_by_hour(interface, hour_utc, received, sent) AS
  SELECT i.name, strftime('%Y-%m-%dT%H', (t.slot / 4) * 3600, 'unixepoch'),
         SUM(t.received), SUM(t.sent)
  FROM traffic AS t JOIN interfaces AS i ON i.id = t.interface_id
  GROUP BY i.name, t.slot / 4;
INSERT INTO interfaces VALUES(1, 'eth0', '', 0, 1), (2, 'wlan0', '', 0, 1);
INSERT INTO traffic VALUES(1, 1904, 500, 50), (1, 1905, 1, 2), (2, 1904, 7, 8);
INSERT INTO allowances VALUES(1, 1000000, 5, 1700000000, 80), (2, 2000, 1, 0, 0);
INSERT INTO group_allowances VALUES(':physical', 3000000, 9, 1700000000, 100);
PRAGMA user_version=3;)sql"),
              SQLITE_OK);
  }
  {
    THistoryStore store(Path, Now);
    const auto eth0 = store.FindInterface({"eth0", {}});
    const auto wlan0 = store.FindInterface({"wlan0", {}});
    ASSERT_TRUE(eth0 && wlan0);
    EXPECT_EQ(store.Totals(*eth0, 1904 * kSlotSeconds, 1906 * kSlotSeconds),
              (TTrafficTotals{501, 52}));
    EXPECT_EQ(store.Totals(*wlan0, 1904 * kSlotSeconds, 1906 * kSlotSeconds),
              (TTrafficTotals{7, 8}));
    EXPECT_EQ(store.Allowance(*eth0), (TAllowance{1000000, 5, 1700000000, 80, {80, 100}}));
    EXPECT_EQ(store.Allowance(*wlan0), (TAllowance{2000, 1, 0, 0, {80, 100}}));
    EXPECT_EQ(store.GroupAllowance(":physical"),
              (TAllowance{3000000, 9, 1700000000, 100, {80, 100}}));

    store.SetAllowance(*wlan0, TAllowance{2000, 1, 0, 0, {50, 80, 90, 100}});
    store.SetGroupAllowance(":physical", TAllowance{3000000, 9, 0, 0, {90, 120}});
  }
  TOtherConnection db(Path);
  EXPECT_EQ(db.Int("PRAGMA user_version"), THistoryStore::kSchemaVersion);
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM traffic"), 3);
  EXPECT_EQ(db.Text("SELECT thresholds FROM allowances WHERE interface_id = 1"), "80,100");
  EXPECT_EQ(db.Text("SELECT thresholds FROM allowances WHERE interface_id = 2"), "50,80,90,100");
  EXPECT_EQ(db.Text("SELECT thresholds FROM group_allowances"), "90,120");
  // A list edited by hand into nonsense reads as the default one.
  ASSERT_EQ(db.Exec("UPDATE allowances SET thresholds = 'lots' WHERE interface_id = 2"), SQLITE_OK);
  THistoryStore reader(Path, THistoryStore::kReadOnly);
  EXPECT_EQ(reader.Allowance(2), (TAllowance{2000, 1, 0, 0, {80, 100}}));
}

// A reader leaves a file of another version as it is, and says which way
// it differs.
TEST_F(HistoryStore, AReaderRefusesAnotherVersionsFile) {
  { THistoryStore store(Path, Now); }
  for (const int version : {THistoryStore::kSchemaVersion - 1, THistoryStore::kSchemaVersion + 1}) {
    {
      TOtherConnection db(Path);
      ASSERT_EQ(db.Exec("PRAGMA user_version=" + std::to_string(version)), SQLITE_OK);
    }
    try {
      THistoryStore reader(Path, THistoryStore::kReadOnly);
      ADD_FAILURE() << "read a file of version " << version;
    } catch (const EZDError& e) {
      EXPECT_NE(std::string(e.what()).find(Path), std::string::npos) << e.what();
      EXPECT_NE(e.Id().find(version > THistoryStore::kSchemaVersion ? "新しい" : "古い"),
                std::string::npos)
          << e.Id();
    }
    TOtherConnection db(Path);
    EXPECT_EQ(db.Int("PRAGMA user_version"), version);
  }
}

// Each flush stores the classes the last look at the links found, for the
// interfaces that have rows (one that gets its first bytes in that flush
// too); an interface that is gone keeps its last class.
TEST_F(HistoryStore, RemembersWhichInterfacesArePhysical) {
  const TInterfaceKey eth0{"eth0", {2, 0, 0, 0, 0, 1}}, wlan0{"wlan0", {2, 0, 0, 0, 0, 2}},
      veth0{"veth0", {2, 0, 0, 0, 0, 3}};
  const auto keys = [](std::vector<TInterfaceKey> list) { return list; };
  THistoryStore store(Path, Now);
  THistoryRecorder recorder;
  recorder.Record("eth0", eth0.Address.data(), 10, 1, Now);
  recorder.Record("veth0", veth0.Address.data(), 10, 1, Now);
  recorder.SetClasses({{eth0, true}, {veth0, false}, {wlan0, true}});
  store.Flush(recorder, Now);
  recorder.ClearPending();
  EXPECT_EQ(store.PhysicalInterfaces(), keys({eth0}));
  EXPECT_FALSE(store.FindInterface(wlan0)) << "a class alone made a row";

  // wlan0's first bytes: stored with its class. eth0 is gone: kept.
  recorder.Record("wlan0", wlan0.Address.data(), 5, 5, Now + 60);
  recorder.SetClasses({{veth0, false}, {wlan0, true}});
  store.Flush(recorder, Now + 60);
  recorder.ClearPending();
  EXPECT_EQ(store.PhysicalInterfaces(), keys({eth0, wlan0}));

  // A class that changed is written, with no traffic to flush.
  recorder.SetClasses({{eth0, false}});
  store.Flush(recorder, Now + 120);
  recorder.ClearPending();
  EXPECT_EQ(store.PhysicalInterfaces(), keys({wlan0}));
  const auto listed = store.Interfaces();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_FALSE(listed[0].Physical);
  EXPECT_TRUE(listed[2].Physical);
}

TEST(HistoryAddress, TextRoundTrip) {
  std::array<std::uint8_t, 6> address{};
  EXPECT_TRUE(ParseAddressText("aa:0b:CC:00:ee:ff", address));
  EXPECT_EQ(address, (std::array<std::uint8_t, 6>{0xaa, 0x0b, 0xcc, 0x00, 0xee, 0xff}));
  EXPECT_EQ(AddressText(address), "aa:0b:cc:00:ee:ff");
  for (const char* bad :
       {"", "aa:bb:cc:dd:ee", "aa-bb-cc-dd-ee-ff", "aa:bb:cc:dd:ee:fg", "aa:bb:cc:dd:ee:ff:00"}) {
    EXPECT_FALSE(ParseAddressText(bad, address)) << bad;
    EXPECT_EQ(address, (std::array<std::uint8_t, 6>{})) << bad;
  }
}

TEST_F(HistoryStore, ANewerSchemaIsLeftAlone) {
  {
    TOtherConnection db(Path);
    db.Exec("CREATE TABLE future(x); PRAGMA user_version=" +
            std::to_string(THistoryStore::kSchemaVersion + 1) + ";");
  }
  const std::string before = ReadAll(Path);
  try {
    THistoryStore store(Path, Now);
    FAIL() << "opened a database of a newer version";
  } catch (const EZDError& e) {
    EXPECT_NE(std::string(e.what()).find(Path), std::string::npos) << e.what();
  }
  EXPECT_TRUE(ReadAll(Path) == before) << "the file was changed";
  EXPECT_FALSE(fs::exists(Path + ".damaged-20240501-102000"));
}

// Locked by another program for longer than the meter waits: a message
// naming the file; the file is not taken for damaged.
TEST_F(HistoryStore, ALockedFileIsReportedNotMovedAside) {
  TOtherConnection other(Path);
  ASSERT_EQ(other.Exec("PRAGMA journal_mode=DELETE; CREATE TABLE t(x); BEGIN EXCLUSIVE; "
                       "INSERT INTO t VALUES(1);"),
            SQLITE_OK);
  try {
    THistoryStore store(Path, Now);
    FAIL() << "opened a database another program holds locked";
  } catch (const EZDError& e) {
    EXPECT_NE(std::string(e.what()).find(Path), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("使用中"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(Path + ".damaged-20240501-102000"));
  other.Exec("ROLLBACK");
}

// A folder nobody may write to: as root that takes a read-only mount, in
// a mount namespace of this test process's own.
TEST_F(HistoryStore, AReadOnlyFolderIsReported) {
  const std::string folder = Dir.File("ro");
  fs::create_directory(folder);
  if (geteuid() == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0)
      GTEST_SKIP() << "cannot make a read-only mount here";
  } else {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const std::string path = folder + "/" + THistoryStore::kFileName;
  try {
    THistoryStore store(path, Now);
    FAIL() << "opened a database in a read-only folder";
  } catch (const EZDError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(path));
  if (geteuid() == 0) umount(folder.c_str());
}

// One writer per database: a second store on the same file (here through
// another spelling of its folder) is refused, the first keeps writing, and
// the file is free again once the first is gone.
TEST_F(HistoryStore, ASecondWriterIsRefused) {
  THistoryRecorder recorder;
  recorder.Record("eth0", nullptr, 100, 10, Now);
  {
    THistoryStore first(Path, Now);
    const std::string spelling = Dir.File("./") + THistoryStore::kFileName;
    try {
      THistoryStore second(spelling, Now);
      FAIL() << "two stores write one database";
    } catch (const EZDError& e) {
      EXPECT_NE(std::string(e.what()).find(spelling), std::string::npos) << e.what();
    }
    first.Flush(recorder, Now);
  }
  THistoryStore again(Path, Now);
  const auto id = again.FindInterface({"eth0", {}});
  ASSERT_TRUE(id);
  EXPECT_EQ(again.Totals(*id, Utc(2024, 5, 1), Utc(2024, 5, 2)), (TTrafficTotals{100, 10}));
}

// A reader sits beside the writer: it needs no lock file, reads what was
// committed while another connection holds the write lock, and writes
// nothing. There is no reader of a file that is not there.
TEST_F(HistoryStore, AReaderReadsBesideTheWriter) {
  EXPECT_THROW(THistoryStore(Path, THistoryStore::kReadOnly), EZDError);
  EXPECT_FALSE(std::filesystem::exists(Path));
  THistoryRecorder recorder;
  recorder.Record("eth0", nullptr, 100, 10, Now);
  THistoryStore writer(Path, Now);
  writer.Flush(recorder, Now);
  THistoryStore reader(Path, THistoryStore::kReadOnly);
  TOtherConnection other(Path);
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
  ASSERT_EQ(other.Exec("UPDATE traffic SET received = 0"), SQLITE_OK);
  const auto id = reader.FindInterface({"eth0", {}});
  ASSERT_TRUE(id);
  EXPECT_EQ(reader.Totals(*id, Utc(2024, 5, 1), Utc(2024, 5, 2)), (TTrafficTotals{100, 10}));
  other.Exec("ROLLBACK");
  EXPECT_THROW(reader.SetAllowance(*id, TAllowance{1000, 1, 0, 0}), EZDError);
  EXPECT_FALSE(writer.Allowance(*id));
}

// Each settings file has its own history, so two files in one folder never
// count the same traffic into one database.
TEST(HistoryPath, BesideTheSettingsFileNamedAfterIt) {
  const struct {
    const char* Settings;
    const char* History;
  } cases[] = {
      {"/home/u/.config/zindrel/Zindrel.ini", "/home/u/.config/zindrel/Zindrel-history.sqlite3"},
      {"/Zindrel.ini", "/Zindrel-history.sqlite3"},
      {"Zindrel.ini", "Zindrel-history.sqlite3"},
      {"/home/u/cfg-a.ini", "/home/u/cfg-a-history.sqlite3"},
      {"/home/u/cfg-b.ini", "/home/u/cfg-b-history.sqlite3"},
      {"/home/u/meter", "/home/u/meter-history.sqlite3"},
      {"/home/u/my.conf.ini", "/home/u/my.conf-history.sqlite3"},
      {"/home/u/.ini", "/home/u/.ini-history.sqlite3"},
  };
  for (const auto& row : cases)
    EXPECT_EQ(HistoryPathBeside(row.Settings), row.History) << row.Settings;
}

}  // namespace
