// SPDX-License-Identifier: MIT
// The feed beside a meter's settings file and history database: it reads
// today's and this month's totals and the allowance from the history while
// the meter's writer goes on writing, shows the allowance's levels as
// classes, and changes neither file.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "barfeed/tests/FeedProcess.h"
#include "history/HistoryRecorder.h"
#include "history/TrafficHistory.h"
#include "history/tests/HistoryTestSupport.h"

namespace {

namespace fs = std::filesystem;

struct TFileState {
  std::string Bytes;
  fs::file_time_type Written;
  bool operator==(const TFileState&) const = default;
};

// The settings file's bytes and time; the others by name only: opening and
// closing a database file here would drop this process's locks on it (the
// writer's), which POSIX ties to the process rather than the descriptor.
std::map<std::string, TFileState> FolderState(const std::string& folder) {
  std::map<std::string, TFileState> state;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    if (e.path().extension() != ".ini") {
      state[e.path().filename().string()] = {};
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    state[e.path().filename().string()] = {bytes.str(), fs::last_write_time(e.path())};
  }
  return state;
}

QJsonObject Parse(const std::string& line) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
  return doc.object();
}

struct TAllowanceCase {
  const char* Name;
  std::int64_t Limit;  // 0: none set
  const char* Level;   // the class besides the activity; "" for none
  const char* Line;    // the tooltip's allowance line; "" for none
  std::vector<int> Thresholds = {80, 100};
};

class FeedHistory : public testing::TestWithParam<TAllowanceCase> {};

TEST_P(FeedHistory, ShowsTheStoredTotalsAndTheAllowanceAndWritesNothing) {
  const TAllowanceCase& c = GetParam();
  TScratchDir dir;
  const std::string settings = dir.File("Zindrel.ini");
  {
    std::ofstream ini(settings);
    ini << "[Main]\nInterval=5000\nUnitBps=1\n";
  }
  const std::int64_t now = std::time(nullptr);
  // The meter's writer: lo moved 1.5 MB in and 250 kB out today.
  THistoryStore writer(dir.File(THistoryStore::kFileName), now);
  {
    THistoryRecorder recorder;
    recorder.Record("lo", nullptr, 1'500'000, 250'000, now);
    writer.Flush(recorder, now);
  }
  if (c.Limit > 0)
    writer.SetAllowance(*writer.FindInterface({"lo", {}}),
                        TAllowance{c.Limit, 1, 0, 0, c.Thresholds});

  // It goes on writing (another interface) while the feed reads.
  std::atomic<bool> writing = true;
  std::atomic<int> flushes = 0;
  std::thread meter([&] {
    while (writing) {
      THistoryRecorder recorder;
      recorder.Record("eth9", nullptr, 1000, 1000, std::time(nullptr));
      writer.Flush(recorder, std::time(nullptr));
      ++flushes;
    }
  });
  while (flushes < 3) std::this_thread::yield();
  const auto before = FolderState(dir.Path());

  TFeedProcess feed({"--bar", "waybar", "--interface", "lo", "--interval", "100", "--bytes",
                     "--config", settings});
  for (int i = 0; i < 3; ++i) {
    const std::optional<std::string> line = feed.ReadLine();
    ASSERT_TRUE(line);
    const QJsonObject o = Parse(*line);
    const QStringList tip = o["tooltip"].toString().split(QLatin1Char('\n'));
    ASSERT_GE(tip.size(), 3) << *line;
    // --bytes wins over the file's bits.
    EXPECT_TRUE(tip[0].startsWith(QStringLiteral("lo ↓ "))) << *line;
    EXPECT_TRUE(tip[0].endsWith(QStringLiteral(" KB/s"))) << *line;
    EXPECT_EQ(tip[1], QStringLiteral("Today ↓ 1.50 MB ↑ 250 kB"));
    EXPECT_EQ(tip[2], QStringLiteral("This month ↓ 1.50 MB ↑ 250 kB"));
    EXPECT_EQ(tip.size() > 3 ? tip[3] : QString(), QString::fromUtf8(c.Line));
    const QJsonArray classes = o["class"].toArray();
    ASSERT_EQ(classes.size(), *c.Level ? 2 : 1) << *line;
    if (*c.Level) {
      EXPECT_EQ(classes[1].toString(), QString::fromUtf8(c.Level));
    }
  }
  EXPECT_EQ(feed.Stop(), SIGTERM);
  EXPECT_EQ(feed.Errors(), "");
  writing = false;
  meter.join();

  // The settings are as they were; the database was only read: no file of
  // the feed's beside them. (The writer's own files moved on.)
  const auto after = FolderState(dir.Path());
  EXPECT_EQ(after.at("Zindrel.ini"), before.at("Zindrel.ini"));
  std::vector<std::string> names, namesBefore;
  for (const auto& [name, state] : after) names.push_back(name);
  for (const auto& [name, state] : before) namesBefore.push_back(name);
  EXPECT_EQ(names, namesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Allowances, FeedHistory,
    testing::Values(TAllowanceCase{"none", 0, "", ""},
                    TAllowanceCase{"below_80", 10'000'000, "",
                                   "Allowance: 1.75 MB of 10.0 MB used this period (17 %)"},
                    TAllowanceCase{"past_80", 2'000'000, "warning",
                                   "Allowance: 1.75 MB of 2.00 MB used this period (87 %)"},
                    TAllowanceCase{"reached", 1'750'000, "critical",
                                   "Allowance: 1.75 MB of 1.75 MB used this period (100 %)"},
                    // A list of its own: 58 % is past 50 but short of the
                    // last, 60; 87 % is past the last.
                    TAllowanceCase{"past_first_of_list",
                                   3'000'000,
                                   "warning",
                                   "Allowance: 1.75 MB of 3.00 MB used this period (58 %)",
                                   {50, 60}},
                    TAllowanceCase{"past_last_of_list",
                                   2'000'000,
                                   "critical",
                                   "Allowance: 1.75 MB of 2.00 MB used this period (87 %)",
                                   {50, 60}}),
    [](const testing::TestParamInfo<TAllowanceCase>& info) { return info.param.Name; });

}  // namespace
