// SPDX-License-Identifier: MIT
// Traffic per application in the database: the schema step from older
// files, the users' view, the day totals, and the ranking the window shows.
#include <gtest/gtest.h>

#include <string>

#include "history/AppDayRecorder.h"
#include "history/AppRanking.h"
#include "history/HistoryRecorder.h"
#include "history/TrafficHistory.h"
#include "history/tests/HistoryTestSupport.h"
#include "links/Links.h"

namespace {

class AppHistory : public testing::Test {
 protected:
  TScratchDir Dir;
  std::string Path = Dir.File(THistoryStore::kFileName);
  TZoneScope Zone{"UTC"};
  const std::int64_t Now = Utc(2024, 5, 1, 10, 20);
};

TEST_F(AppHistory, AFirstVersionFileKeepsItsRowsAndGainsTheApplications) {
  {
    TOtherConnection db(Path);
    ASSERT_EQ(db.Exec(kFirstVersionFile), SQLITE_OK);
  }
  {
    THistoryStore store(Path, Now);
    EXPECT_FALSE(store.RecordApps()) << "off until the user asks";
    TAppDayRecorder apps;
    apps.Add("eth0", "2024-05-01", "org.mozilla.firefox", "Firefox", 100, 10);
    apps.Add("eth0", "2024-05-01", "curl", "curl", 50, 5);
    apps.Add("eth0", "2024-05-01", "", "", 30, 3);
    apps.Add("eth0", "2024-05-02", "org.mozilla.firefox", "Firefox", 7, 0);
    apps.Add(kAllPhysicalName, "2024-05-01", "curl", "curl", 9, 9);
    store.Flush(THistoryRecorder(), Now, &apps);
    // A second flush adds to the same day's row.
    TAppDayRecorder more;
    more.Add("eth0", "2024-05-01", "curl", "curl", 1, 1);
    store.Flush(THistoryRecorder(), Now + 60, &more);
    store.SetRecordApps(true);
  }
  TOtherConnection db(Path);
  EXPECT_EQ(db.Int("PRAGMA user_version"), THistoryStore::kSchemaVersion);
  // The old rows, through the view that keeps its columns.
  EXPECT_EQ(db.Text("SELECT group_concat(name, ',') FROM pragma_table_info('traffic_by_hour')"),
            "interface,hour_utc,received,sent");
  EXPECT_EQ(db.Text("SELECT interface || ' ' || hour_utc || ' ' || received || ' ' || sent "
                    "FROM traffic_by_hour"),
            "eth0 1970-01-20T20 500 50");
  EXPECT_EQ(db.Int("SELECT limit_bytes FROM allowances WHERE interface_id = 1"), 1000000);
  // The new view: names and bytes, Other with an empty name.
  EXPECT_EQ(db.Text("SELECT group_concat(name, ',') FROM pragma_table_info('traffic_by_app_day')"),
            "interface,day_local,app,received,sent");
  EXPECT_EQ(db.Text("SELECT group_concat(r, '; ') FROM (SELECT interface || ' ' || day_local || "
                    "' [' || app || '] ' || received || ' ' || sent AS r FROM traffic_by_app_day "
                    "ORDER BY interface, day_local, app)"),
            ":physical 2024-05-01 [curl] 9 9; "
            "eth0 2024-05-01 [] 30 3; eth0 2024-05-01 [Firefox] 100 10; "
            "eth0 2024-05-01 [curl] 51 6; eth0 2024-05-02 [Firefox] 7 0");

  THistoryStore store(Path, Now);
  EXPECT_TRUE(store.RecordApps());
  EXPECT_EQ(store.AppTotals("eth0", "2024-05-01", "2024-05-31"),
            (std::vector<TAppTotal>{{"org.mozilla.firefox", "Firefox", {107, 10}},
                                    {"curl", "curl", {51, 6}},
                                    {"", "", {30, 3}}}));
  EXPECT_EQ(store.AppTotals("eth0", "2024-05-02", "2024-05-02"),
            (std::vector<TAppTotal>{{"org.mozilla.firefox", "Firefox", {7, 0}}}));
  EXPECT_TRUE(store.AppTotals("wlan0", "2024-05-01", "2024-05-31").empty());
}

// Who is behind Other: a list per interface, day and kind, each name once,
// kept through a failed flush, and nothing of bytes.
TEST_F(AppHistory, OthersSourcesAreListedPerDayOnceEach) {
  THistoryStore store(Path, Now);
  TAppDayRecorder apps;
  apps.AddSources("eth0", "2024-05-01", "udp", {"firefox", "discord"});
  apps.AddSources("eth0", "2024-05-01", "udp", {"firefox"});
  apps.AddSources("eth0", "2024-05-01", "closed", {"curl"});
  apps.AddSources("eth0", "2024-05-02", "udp", {"zoom"});
  apps.AddSources("wlan0", "2024-05-01", "udp", {"<b>markup</b>"});
  EXPECT_FALSE(apps.Empty()) << "names alone are worth a flush";
  // A flush that failed gives its copy back beside what came since.
  TAppDayRecorder since;
  since.AddSources("eth0", "2024-05-01", "udp", {"firefox", "signal"});
  since.Restore(apps);
  store.Flush(THistoryRecorder(), Now, &since);
  store.Flush(THistoryRecorder(), Now + 60, &apps);  // written twice: still once each

  EXPECT_EQ(store.OtherSources("eth0", "udp", "2024-05-01", "2024-05-01"),
            (std::vector<std::string>{"discord", "firefox", "signal"}));
  EXPECT_EQ(store.OtherSources("eth0", "udp", "2024-05-01", "2024-05-31"),
            (std::vector<std::string>{"discord", "firefox", "signal", "zoom"}));
  EXPECT_EQ(store.OtherSources("eth0", "closed", "2024-05-01", "2024-05-31"),
            std::vector<std::string>{"curl"});
  EXPECT_EQ(store.OtherSources("wlan0", "udp", "2024-05-01", "2024-05-01"),
            std::vector<std::string>{"<b>markup</b>"});
  EXPECT_TRUE(store.AppTotals("eth0", "2024-05-01", "2024-05-31").empty()) << "no bytes invented";
}

// Other is the interface's total less the named applications, so that the
// rows add up to it, and never negative.
TEST(AppRanking, NamedByUseThenOtherMakingUpTheTotal) {
  const TAppTotal a{"a", "A", {100, 10}}, b{"b", "B", {300, 30}}, storedOther{"", "", {5, 5}};
  struct TCase {
    const char* What;
    std::vector<TAppTotal> Stored;
    TTrafficTotals Total;
    std::vector<TAppTotal> Expected;
  };
  const TCase cases[] = {
      {"ranked, the stored Other replaced",
       {a, storedOther, b},
       {1000, 100},
       {b, a, {"", "", {600, 60}}}},
      {"nothing recorded: all is Other", {}, {70, 7}, {{"", "", {70, 7}}}},
      {"more named than the total", {a, b}, {350, 100}, {b, a, {"", "", {0, 60}}}},
  };
  for (const TCase& c : cases) EXPECT_EQ(RankAppTotals(c.Stored, c.Total), c.Expected) << c.What;
}

TEST(AppRanking, PeriodsAreLocalDaysAndMonths) {
  TZoneScope zone("Asia/Tokyo");
  const std::int64_t at = Utc(2024, 2, 29, 20);  // 1 March, 05:00 in Tokyo
  const TAppPeriod day = AppDayPeriod(at);
  EXPECT_EQ(day.First, "2024-03-01");
  EXPECT_EQ(day.Last, "2024-03-01");
  EXPECT_EQ(day.Start, Utc(2024, 2, 29, 15));
  EXPECT_EQ(day.End, Utc(2024, 3, 1, 15));
  const TAppPeriod month = AppMonthPeriod(at);
  EXPECT_EQ(month.First, "2024-03-01");
  EXPECT_EQ(month.Last, "2024-03-31");
  EXPECT_EQ(AppMonthPeriod(month.Start - 1).First, "2024-02-01");
  EXPECT_EQ(AppMonthPeriod(month.Start - 1).Last, "2024-02-29");
}

}  // namespace
