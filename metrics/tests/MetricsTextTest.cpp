// SPDX-License-Identifier: MIT
// The metrics' text of histories written by the meter's own writer: the
// figures the JSON shows, under the names the README lists, accepted by
// Prometheus's own readers (promtool's lint for the classic format, the
// strict OpenMetrics parser of Debian's python3-prometheus-client for
// OpenMetrics), whatever bytes an interface's name holds.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "history/AppDayRecorder.h"
#include "history/HistoryRecorder.h"
#include "history/TrafficHistory.h"
#include "history/tests/HistoryTestSupport.h"
#include "metrics/HistoryMetrics.h"
#include "metrics/MetricsText.h"
#include "totals/TotalsText.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct TRun {
  int Status = -1;
  std::string Out, Err;
};

// argv[0] with its arguments, stdin from a file, stdout and stderr to files.
TRun RunProgram(const TScratchDir& dir, std::vector<std::string> arguments,
                const std::string& input = "/dev/null") {
  const std::string out = dir.File("run.out"), err = dir.File("run.err");
  const pid_t pid = fork();
  if (pid == 0) {
    const int i = ::open(input.c_str(), O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(i, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::setenv("LANGUAGE", "", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
}

// Debian's own Python, where python3-prometheus-client is installed.
constexpr const char* kPython = "/usr/bin/python3";

// The strict OpenMetrics parser over the file: one line per sample,
// "name{label=value,...} value" with labels sorted, or the parser's error.
constexpr const char* kParseOpenMetrics = R"(
import sys
from prometheus_client.openmetrics.parser import text_string_to_metric_families
text = open(sys.argv[1], encoding="utf-8", errors="strict").read()
for family in text_string_to_metric_families(text):
    for s in family.samples:
        labels = ",".join("%s=%s" % kv for kv in sorted(s.labels.items()))
        print("%s %s %s{%s} %s" % (family.type, family.unit, s.name, labels, s.value))
)";

bool HaveTools() {
  return ::access("/usr/bin/promtool", X_OK) == 0 &&
         std::system("/usr/bin/python3 -c 'import prometheus_client' 2>/dev/null") == 0;
}

class MetricsOfHistory : public testing::Test {
 public:
  TScratchDir Dir;
  std::string Config = Dir.File("meter.ini");
  std::string Path = Dir.File("meter-history.sqlite3");
  TZoneScope Zone{"UTC"};
  std::int64_t Now = static_cast<std::int64_t>(std::time(nullptr));
  std::int64_t LastMonth = Now - 40 * 86400;

  // eth0 (physical, an allowance of 1 MB at 80 and 100 %: 900 kB used),
  // wlan0 (physical) and a name of bytes that are not all text.
  void Write(const std::string& odd) {
    THistoryStore store(Path, Now);
    THistoryRecorder recorder;
    recorder.Record("eth0", nullptr, 800'000, 100'000, Now);
    recorder.Record("eth0", nullptr, 5'000'000, 6'000, LastMonth);
    recorder.Record("wlan0", nullptr, 1234, 56, Now);
    recorder.Record(odd.c_str(), nullptr, 7, 8, Now);
    recorder.SetClasses({{{"eth0", {}}, true}, {{"wlan0", {}}, true}, {{odd, {}}, true}});
    TAppDayRecorder apps;
    const std::string today = LocalDateText(Now);
    apps.Add("eth0", today, "org.example.Browser", "Browser", 600'000, 50'000);
    store.Flush(recorder, Now, &apps);
    TAllowance allowance;
    allowance.LimitBytes = 1'000'000;
    store.SetAllowance(*store.FindInterface({"eth0", {}}), allowance);
  }

  TRun Totals(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {ZINDREL_TOTALS_PROGRAM, "--totals", "--config", Config});
    return RunProgram(Dir, arguments);
  }
};

// The samples the README promises, with the JSON's figures.
TEST_F(MetricsOfHistory, OpenMetricsCarriesTheJsonsFiguresUnderTheirNames) {
  if (!HaveTools()) GTEST_SKIP() << "prometheus or python3-prometheus-client is missing";
  Write("wg0");
  const TRun metrics = Totals({"--openmetrics", "--apps"});
  ASSERT_EQ(metrics.Status, 0) << metrics.Err;
  EXPECT_EQ(metrics.Out.substr(metrics.Out.size() - 6), "# EOF\n");
  std::ofstream(Dir.File("om.txt"), std::ios::binary) << metrics.Out;
  const TRun parsed = RunProgram(Dir, {kPython, "-c", kParseOpenMetrics, Dir.File("om.txt")});
  ASSERT_EQ(parsed.Status, 0) << parsed.Err << metrics.Out;
  const std::string& s = parsed.Out;
  const auto has = [&](const std::string& line) {
    EXPECT_NE(s.find(line + "\n"), std::string::npos) << line << "\nin:\n" << s;
  };
  has("gauge bytes zindrel_period_bytes{direction=received,interface=eth0,period=today} 800000");
  has("gauge bytes zindrel_period_bytes{direction=sent,interface=eth0,period=this_month} 100000");
  has("counter bytes zindrel_history_bytes_total{direction=received,interface=eth0} 5800000");
  has("counter bytes zindrel_history_bytes_total{direction=sent,interface=eth0} 106000");
  has("counter bytes zindrel_history_bytes_total{direction=received,interface=wlan0} 1234");
  has("gauge bytes zindrel_allowance_limit_bytes{interface=eth0} 1000000");
  has("gauge bytes zindrel_allowance_used_bytes{interface=eth0} 900000");
  has("gauge ratio zindrel_allowance_threshold_reached_ratio{interface=eth0} 0.8");
  has("counter bytes zindrel_app_bytes_total{app=org.example.Browser,direction=received,"
      "interface=eth0} 600000");
  // Other: the interface's day less the named applications.
  has("counter bytes zindrel_app_bytes_total{app=:other,direction=sent,interface=eth0} 50000");
  // Only where an allowance is set.
  EXPECT_EQ(s.find("zindrel_allowance_limit_bytes{interface=wlan0}"), std::string::npos);

  // The projection of the same moment as the JSON's.
  THistoryStore store(Path, THistoryStore::kReadOnly);
  TTotalsOptions options;
  options.Format = TTotalsOptions::TFormat::Json;
  TTotalsShortfall shortfall;
  const std::optional<TTotalsReport> report = BuildTotalsReport(store, options, {}, Now, shortfall);
  ASSERT_TRUE(report);
  const QJsonObject eth0 = QJsonDocument::fromJson(QByteArray::fromStdString(TotalsJson(*report)))
                               .object()["interfaces"]
                               .toArray()[0]
                               .toObject();
  ASSERT_EQ(eth0["interface"].toString(), "eth0");
  const std::string projected =
      "zindrel_allowance_projected_bytes{interface=\"eth0\"} " +
      std::to_string(eth0["allowance"].toObject()["projected"].toInteger()) + "\n";
  EXPECT_NE(HistoryMetricsText(Path, {}, Now, TMetricsFormat::OpenMetrics, true).find(projected),
            std::string::npos)
      << projected;
}

// Both formats, from the program and from the endpoint's source, pass the
// lint and the strict parser, with names of any bytes.
TEST_F(MetricsOfHistory, BothFormatsPassPrometheussOwnReaders) {
  if (!HaveTools()) GTEST_SKIP() << "prometheus or python3-prometheus-client is missing";
  // A quote, a backslash, a line break, bytes that are not UTF-8, an escape.
  Write(std::string("q\"\\\n\xff\xfe\x1b[1m\xe6\x97\xa5"));
  const TRun om = Totals({"--openmetrics", "--apps"});
  const TRun classic = Totals({"--prometheus", "--apps"});
  ASSERT_EQ(om.Status, 0) << om.Err;
  ASSERT_EQ(classic.Status, 0) << classic.Err;
  std::ofstream(Dir.File("om.txt"), std::ios::binary) << om.Out;
  std::ofstream(Dir.File("classic.txt"), std::ios::binary) << classic.Out;

  const TRun lint =
      RunProgram(Dir, {"/usr/bin/promtool", "check", "metrics"}, Dir.File("classic.txt"));
  EXPECT_EQ(lint.Status, 0) << lint.Out << lint.Err << classic.Out;
  EXPECT_EQ(lint.Out + lint.Err, "");
  const TRun parsed = RunProgram(Dir, {kPython, "-c", kParseOpenMetrics, Dir.File("om.txt")});
  ASSERT_EQ(parsed.Status, 0) << parsed.Err << om.Out;
  // The name comes back as text: printable UTF-8 kept, the rest as \xNN.
  EXPECT_NE(parsed.Out.find("interface=q\"\\x5c\n\\xff\\xfe\\x1b[1m\xe6\x97\xa5}"),
            std::string::npos)
      << parsed.Out;
  // The classic text differs only in its metadata (both of one moment:
  // the projection moves with the clock).
  const auto samples = [&](TMetricsFormat format) {
    const std::string text = HistoryMetricsText(Path, {}, Now, format, true);
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at) + 1;
      if (text[at] != '#') kept += text.substr(at, end - at);
      at = end;
    }
    return kept;
  };
  EXPECT_EQ(samples(TMetricsFormat::OpenMetrics), samples(TMetricsFormat::Prometheus));
  EXPECT_NE(samples(TMetricsFormat::Prometheus), "");
}

TEST(MetricsLabelValue, EscapesWhatTheFormatsAskAndKeepsTheRestAsText) {
  const struct {
    const char* Case;
    std::string Bytes, Written;
  } cases[] = {
      {"plain", "eth0", "eth0"},
      {"group", ":physical", ":physical"},
      {"quote", "a\"b", "a\\\"b"},
      // Not "\\\\": a name q\xff of four characters stays apart from q and 0xff.
      {"backslash", "q\\xff", "q\\\\x5cxff"},
      {"line break", "a\nb", "a\\nb"},
      {"UTF-8 kept", "\xe6\x97\xa5\xf0\x9f\x93\xb6", "\xe6\x97\xa5\xf0\x9f\x93\xb6"},
      {"lone byte", "q\xff", "q\\\\xff"},
      {"cut sequence", "\xe6\x97", "\\\\xe6\\\\x97"},
      {"overlong", "\xc0\xaf", "\\\\xc0\\\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\\\xed\\\\xa0\\\\x80"},
      {"escape and tab", "\x1b\t\x7f", "\\\\x1b\\\\x09\\\\x7f"},
      {"C1 control",
       "a\xc2\x85"
       "b\xc2\xa0",
       "a\\\\xc2\\\\x85"
       "b\xc2\xa0"},
  };
  for (const auto& c : cases) EXPECT_EQ(MetricsLabelValue(c.Bytes), c.Written) << c.Case;
}

TEST(MetricsTextOf, AnEmptyReportIsAnEmptyExposition) {
  EXPECT_EQ(::MetricsText({}, TMetricsFormat::OpenMetrics), "# EOF\n");
  EXPECT_EQ(::MetricsText({}, TMetricsFormat::Prometheus), "");
}

}  // namespace
