// SPDX-License-Identifier: MIT
// The totals of a history written by the meter's own writer, in Berlin,
// across the end of summer time (27 October 2024: a day of 25 hours) and
// the end of October. Expected figures are worked out by hand from what
// was recorded: 1000 bytes received and 10 sent in every quarter hour from
// 26 October 00:00 UTC to 1 November 10:00 UTC.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryRecorder.h"
#include "history/TrafficHistory.h"
#include "history/tests/HistoryTestSupport.h"
#include "links/Links.h"
#include "totals/Totals.h"

namespace {

class Totals : public testing::Test {
 protected:
  TScratchDir Dir;
  TZoneScope Zone{"Europe/Berlin"};
  std::string Config = Dir.File("Zindrel.ini");
  std::string Path = Dir.File(THistoryStore::kFileName);
  // 11:00 on Friday 1 November in Berlin (CET, +1).
  std::int64_t Now = Utc(2024, 11, 1, 10);
  std::string Out, Err;

  void SetUp() override {
    ASSERT_FALSE(Dir.Path().empty());
    THistoryStore store(Path, Now);
    THistoryRecorder recorder;
    for (std::int64_t t = Utc(2024, 10, 26); t < Utc(2024, 11, 1, 10); t += kSlotSeconds)
      recorder.Record("eth0", nullptr, 1000, 10, t);
    recorder.Record("wlan0", nullptr, 500, 5, Utc(2024, 11, 1, 9));
    recorder.Record("veth0", nullptr, 7, 7, Utc(2024, 11, 1, 9));
    recorder.SetClasses({{{"eth0", {}}, true}, {{"wlan0", {}}, true}, {{"veth0", {}}, false}});
    store.Flush(recorder, Now);
  }

  void SetAllowance(const char* name, const std::optional<TAllowance>& allowance) {
    THistoryStore store(Path, Now);
    if (std::string(name) == kAllPhysicalName) return store.SetGroupAllowance(name, allowance);
    const auto id = store.FindInterface({name, {}});
    ASSERT_TRUE(id);
    store.SetAllowance(*id, allowance);
  }

  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"zindrel", "--totals", "--config", Config});
    return RunTotals(arguments, Dir.File("Zindrel"), Now, Out, Err);
  }

  QJsonObject Json(std::vector<std::string> arguments) {
    arguments.push_back("--json");
    EXPECT_EQ(Run(arguments), kTotalsOk) << Err;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(Out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << Out;
    return doc.object();
  }

  static QJsonObject Entry(const QJsonObject& doc, const QString& name) {
    for (const QJsonValue v : doc[QStringLiteral("interfaces")].toArray())
      if (v[QStringLiteral("interface")].toString() == name) return v.toObject();
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
  }

  static std::vector<std::string> Labels(const QJsonArray& rows, const char* key) {
    std::vector<std::string> labels;
    for (const QJsonValue r : rows)
      labels.push_back(r[QLatin1String(key)].toString().toStdString());
    return labels;
  }
  static std::vector<qint64> Received(const QJsonArray& rows) {
    std::vector<qint64> bytes;
    for (const QJsonValue r : rows) bytes.push_back(r[QStringLiteral("received")].toInteger());
    return bytes;
  }
};

// The documented shape, key by key, and the default list: the physical
// interfaces (veth0 is not one), no group without its allowance.
TEST_F(Totals, JsonShapeAndTheDefaultTable) {
  const QJsonObject doc = Json({});
  EXPECT_EQ(doc.keys(), (QStringList{"generated", "interfaces", "version"}));
  EXPECT_EQ(doc[QStringLiteral("version")].toInt(), 1);
  EXPECT_EQ(doc[QStringLiteral("generated")].toString(),
            QStringLiteral("2024-11-01T11:00:00+01:00"));
  const QJsonArray list = doc[QStringLiteral("interfaces")].toArray();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0][QStringLiteral("interface")].toString(), QStringLiteral("eth0"));
  EXPECT_EQ(list[1][QStringLiteral("interface")].toString(), QStringLiteral("wlan0"));

  const QJsonObject eth0 = list[0].toObject();
  EXPECT_EQ(eth0.keys(), (QStringList{"allowance", "interface", "last_month", "this_month", "today",
                                      "yesterday"}));
  EXPECT_TRUE(eth0[QStringLiteral("allowance")].isNull());
  const auto row = [&](const char* key) { return eth0[QLatin1String(key)].toObject(); };
  EXPECT_EQ(row("today").keys(), (QStringList{"date", "received", "sent"}));
  EXPECT_EQ(row("today")[QStringLiteral("date")].toString(), QStringLiteral("2024-11-01"));
  // Today since 00:00 CET (23:00 UTC): 11 hours, 44 quarter hours.
  EXPECT_EQ(row("today")[QStringLiteral("received")].toInteger(), 44'000);
  EXPECT_EQ(row("today")[QStringLiteral("sent")].toInteger(), 440);
  EXPECT_EQ(row("yesterday")[QStringLiteral("date")].toString(), QStringLiteral("2024-10-31"));
  EXPECT_EQ(row("yesterday")[QStringLiteral("received")].toInteger(), 96'000);
  EXPECT_EQ(row("this_month").keys(), (QStringList{"month", "received", "sent"}));
  EXPECT_EQ(row("this_month")[QStringLiteral("month")].toString(), QStringLiteral("2024-11"));
  EXPECT_EQ(row("this_month")[QStringLiteral("received")].toInteger(), 44'000);
  // October from the 26th, 00:00 UTC, to its end at 23:00 UTC on the 31st:
  // 143 hours, 572 quarter hours.
  EXPECT_EQ(row("last_month")[QStringLiteral("month")].toString(), QStringLiteral("2024-10"));
  EXPECT_EQ(row("last_month")[QStringLiteral("received")].toInteger(), 572'000);
  EXPECT_EQ(row("last_month")[QStringLiteral("sent")].toInteger(), 5'720);

  ASSERT_EQ(Run({}), kTotalsOk) << Err;
  EXPECT_TRUE(Err.empty()) << Err;
  EXPECT_NE(Out.find("eth0\n"), std::string::npos) << Out;
  EXPECT_NE(Out.find("96.0 kB"), std::string::npos) << Out;
  EXPECT_NE(Out.find("572 kB"), std::string::npos) << Out;
  EXPECT_EQ(Out.find("veth0"), std::string::npos) << Out;
}

// Days are local days: 26 October from 00:00 UTC (22 of its hours), the
// 27th of 25 hours, then whole days, and today so far.
TEST_F(Totals, DaysAcrossTheEndOfSummerTime) {
  const QJsonArray days =
      Entry(Json({"--days", "7", "--interface", "eth0"}), "eth0")["days"].toArray();
  EXPECT_EQ(Labels(days, "date"),
            (std::vector<std::string>{"2024-10-26", "2024-10-27", "2024-10-28", "2024-10-29",
                                      "2024-10-30", "2024-10-31", "2024-11-01"}));
  EXPECT_EQ(Received(days),
            (std::vector<qint64>{88'000, 100'000, 96'000, 96'000, 96'000, 96'000, 44'000}));

  ASSERT_EQ(Run({"--csv", "--days", "2", "--interface", "eth0"}), kTotalsOk) << Err;
  EXPECT_EQ(Out,
            "date,interface,received_bytes,sent_bytes\n"
            "2024-10-31,eth0,96000,960\n"
            "2024-11-01,eth0,44000,440\n");
}

// Hours are local hours with their offset: 02:00 comes twice on the 27th.
TEST_F(Totals, HoursTellTheRepeatedHourApart) {
  Now = Utc(2024, 10, 27, 3, 30);  // 04:30 CET
  const QJsonArray hours = Entry(Json({"--hours", "5"}), "eth0")["hours"].toArray();
  EXPECT_EQ(Labels(hours, "start"),
            (std::vector<std::string>{"2024-10-27T01:00+02:00", "2024-10-27T02:00+02:00",
                                      "2024-10-27T02:00+01:00", "2024-10-27T03:00+01:00",
                                      "2024-10-27T04:00+01:00"}));
  EXPECT_EQ(Received(hours), (std::vector<qint64>{4'000, 4'000, 4'000, 4'000, 4'000}));
}

TEST_F(Totals, MonthsAcrossTheYear) {
  Now = Utc(2025, 1, 10);
  const QJsonArray months = Entry(Json({"--months", "4"}), "eth0")["months"].toArray();
  EXPECT_EQ(Labels(months, "month"),
            (std::vector<std::string>{"2024-10", "2024-11", "2024-12", "2025-01"}));
  EXPECT_EQ(Received(months), (std::vector<qint64>{572'000, 44'000, 0, 0}));
}

// November's plan, reset on the 1st: 30 days (2,592,000 s), of which 11
// hours (39,600 s) have gone with 44,440 bytes used. Projected: 44,440 x
// 2,592,000 / 39,600 = 2,908,800; 30 days are left, today included, with
// (50,000 - 44,440) / 30 = 185 bytes each. 88.88 % reaches 80 of
// 50,80,90,100 but not the highest: --check-allowance is content until the
// list ends at 80.
TEST_F(Totals, AllowanceProjectionAndTheCheck) {
  SetAllowance("eth0", TAllowance{50'000, 1, 0, 0, {50, 80, 90, 100}});
  const QJsonObject a = Entry(Json({"--interface", "eth0"}), "eth0")["allowance"].toObject();
  EXPECT_EQ(a.keys(), (QStringList{"days_left", "left_per_day", "limit", "past_highest", "percent",
                                   "period_end", "period_start", "projected", "reached",
                                   "reset_day", "thresholds", "used"}));
  EXPECT_EQ(a["limit"].toInteger(), 50'000);
  EXPECT_EQ(a["used"].toInteger(), 44'440);
  EXPECT_DOUBLE_EQ(a["percent"].toDouble(), 88.88);
  EXPECT_EQ(a["reset_day"].toInt(), 1);
  EXPECT_EQ(a["period_start"].toString(), QStringLiteral("2024-11-01"));
  EXPECT_EQ(a["period_end"].toString(), QStringLiteral("2024-12-01"));
  EXPECT_EQ(a["thresholds"].toArray(), (QJsonArray{50, 80, 90, 100}));
  EXPECT_EQ(a["reached"].toInt(), 80);
  EXPECT_FALSE(a["past_highest"].toBool());
  EXPECT_EQ(a["projected"].toInteger(), 2'908'800);
  EXPECT_EQ(a["days_left"].toInt(), 30);
  EXPECT_EQ(a["left_per_day"].toInteger(), 185);

  EXPECT_EQ(Run({"--check-allowance"}), kTotalsOk) << Err;
  EXPECT_NE(Out.find("2.91 MB"), std::string::npos) << Out;  // the projection in the table
  SetAllowance("eth0", TAllowance{50'000, 1, 0, 0, {50, 80}});
  EXPECT_EQ(Run({"--check-allowance"}), kTotalsAllowancePast) << Err;
  EXPECT_FALSE(Out.empty()) << "the check prints the totals as usual";
  EXPECT_EQ(Run({}), kTotalsOk) << "without the check, all is well";
  // Another interface asked for: its allowance-free figures pass the check.
  EXPECT_EQ(Run({"--check-allowance", "--interface", "wlan0"}), kTotalsOk);
}

// All physical interfaces: shown by default once the group has an
// allowance, its members by name, less the names the settings exclude.
TEST_F(Totals, AllPhysicalInterfacesAsOne) {
  const QJsonObject asked = Entry(Json({"--interface", ":physical"}), ":physical");
  EXPECT_EQ(asked["members"].toArray(), (QJsonArray{"eth0", "wlan0"}));
  EXPECT_EQ(asked["today"]["received"].toInteger(), 44'500);
  EXPECT_EQ(Json({})["interfaces"].toArray().size(), 2) << "no group without an allowance";

  SetAllowance(kAllPhysicalName, TAllowance{40'000, 1, 0, 0});
  std::ofstream(Config) << "[Main]\nExcludedAdapters=wlan0\n";
  const QJsonObject group = Entry(Json({}), ":physical");
  EXPECT_EQ(group["members"].toArray(), (QJsonArray{"eth0"}));
  EXPECT_EQ(group["allowance"]["used"].toInteger(), 44'440);
  EXPECT_TRUE(group["allowance"]["past_highest"].toBool());
  EXPECT_EQ(Run({"--check-allowance"}), kTotalsAllowancePast);
}

// The router is an interface of its own: asked by name, listed by default,
// and never one of the physical interfaces.
TEST_F(Totals, TheRouterIsAnInterfaceOfItsOwn) {
  {
    THistoryStore store(Path, Now);
    THistoryRecorder recorder;
    const std::uint8_t mac[6] = {0x02, 1, 2, 3, 4, 5};
    recorder.Record(":router", mac, 9'000, 900, Utc(2024, 11, 1, 9));
    store.Flush(recorder, Now);
  }
  const QJsonObject router = Entry(Json({"--interface", ":router"}), ":router");
  EXPECT_EQ(router["today"]["received"].toInteger(), 9'000);
  EXPECT_EQ(router["today"]["sent"].toInteger(), 900);
  const QJsonObject all = Json({});
  EXPECT_EQ(all["interfaces"].toArray().size(), 3);
  const QJsonObject listed = Entry(all, ":router");
  EXPECT_EQ(listed["today"]["received"].toInteger(), 9'000);
  const QJsonObject group = Entry(Json({"--interface", ":physical"}), ":physical");
  EXPECT_EQ(group["members"].toArray(), (QJsonArray{"eth0", "wlan0"}));
  EXPECT_EQ(group["today"]["received"].toInteger(), 44'500);
}

// A name is the kernel's bytes: quoted and, where not UTF-8, replaced, so
// that the output always parses.
TEST_F(Totals, OddNamesStayValidJson) {
  const std::string odd = "we\"i\\rd\x01\xff";
  {
    THistoryStore store(Path, Now);
    THistoryRecorder recorder;
    recorder.Record(odd.c_str(), nullptr, 5, 6, Now - 60);
    store.Flush(recorder, Now);
  }
  const QJsonObject doc = Json({"--interface", odd});
  const QJsonObject entry = doc["interfaces"][0].toObject();
  // A control character and a byte that is not UTF-8, shown escaped.
  EXPECT_EQ(entry["interface"].toString(), QStringLiteral("we\"i\\rd\\x01\\xff"));
  EXPECT_EQ(entry["today"]["received"].toInteger(), 5);
}

}  // namespace
