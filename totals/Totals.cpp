// SPDX-License-Identifier: MIT
#include "totals/Totals.h"

#include <QCoreApplication>
#include <QString>
#include <exception>
#include <memory>

#include "core/Settings.h"
#include "core/SettingsLocation.h"
#include "history/TrafficHistory.h"
#include "metrics/MetricsText.h"
#include "totals/CommandText.h"
#include "totals/TotalsOptions.h"
#include "totals/TotalsReport.h"
#include "totals/TotalsTable.h"
#include "totals/TotalsText.h"
#include "ui/Translations.h"

using namespace totals;

namespace {

// The refusal in the words of the meter's own command line.
QString RefusalText(const TTotalsRefusal& r) {
  using TWhy = TTotalsRefusal::TWhy;
  // Filled by the switch with one sentence and then set into a closing text that points to the
  // help. The switch has no default, so a compiler that warns about unhandled enumerators can
  // point out a new reason without a text.
  QString what;
  switch (r.Why) {
    case TWhy::UnknownOption:
      what = Tr("TCommandLine", QT_TRANSLATE_NOOP("TCommandLine", "不明なオプション '%1'。"))
                 .arg(Q(r.Arg));
      break;
    case TWhy::MissingValue:
      what = Tr("TCommandLine", QT_TRANSLATE_NOOP("TCommandLine", "'%1' の後に値がありません。"))
                 .arg(Q(r.Arg));
      break;
    case TWhy::EmptyValue:
      what = Tr("TTotals", QT_TRANSLATE_NOOP("TTotals", "'%1' の値が空です。")).arg(Q(r.Arg));
      break;
    case TWhy::BadCount:
      // The upper bound is picked by the option's name, and a name other than --days or --months
      // gets the bound for hours. Another option with a count would need its own branch here to
      // show the right number.
      what = Tr("TTotals",
                QT_TRANSLATE_NOOP("TTotals", "'%1' の値 '%2' は 1 から %3 の整数ではありません。"))
                 .arg(Q(r.Arg), Q(r.Value))
                 .arg(r.Arg == "--days"     ? kMaxTotalsDays
                      : r.Arg == "--months" ? kMaxTotalsMonths
                                            : kMaxTotalsHours);
      break;
    case TWhy::Extra:
      what =
          Tr("TCommandLine", QT_TRANSLATE_NOOP("TCommandLine", "余分な引数 '%1'。")).arg(Q(r.Arg));
      break;
    // Value holds the second option's name here, not a value that was typed.
    case TWhy::Together:
      what = Tr("TTotals", QT_TRANSLATE_NOOP("TTotals", "'%1' と '%2' は同時に使えません。"))
                 .arg(Q(r.Arg), Q(r.Value));
      break;
    case TWhy::AppsAlone:
      what = Tr("TTotals",
                QT_TRANSLATE_NOOP("TTotals",
                                  "'--apps' は '--openmetrics' か '--prometheus' と使います。"));
      break;
    case TWhy::TwoRowKinds:
      what = Tr(
          "TTotals",
          QT_TRANSLATE_NOOP("TTotals", "'--days'、'--months'、'--hours' はひとつだけ使えます。"));
      break;
    case TWhy::CsvRows:
      what = Tr("TTotals",
                QT_TRANSLATE_NOOP("TTotals", "'--csv' は日ごとです ('--days' と使えます)。"));
      break;
    case TWhy::UnknownName:
      what =
          Tr("TTotals", QT_TRANSLATE_NOOP("TTotals",
                                          "'%1' の値 '%2' は不明な名前です "
                                          "(':' で始まる名前は :physical と :router だけです)。"))
              .arg(Q(r.Arg), Q(r.Value));
      break;
    // what stays empty for this one; RunTotals asks for the text only after the parser has refused
    // the arguments.
    case TWhy::None:
      break;
  }
  return Tr("TTotals", QT_TRANSLATE_NOOP("TTotals", "%1 ('zindrel --totals --help' を参照)"))
      .arg(what);
}

// The options and exit statuses are spelled out in the text, so a change to either has to be made
// here too. Qt finds a translation by its source text, so an edited text appears untranslated
// until the translations are updated to match.
QString HelpText() {
  return Tr(
      "TTotals",
      QT_TRANSLATE_NOOP("TTotals",
                        "使い方: zindrel --totals [オプション]\n"
                        "通信量の履歴の合計を表示します (メーターが動いていても読むだけです)。\n"
                        "\n"
                        "  --interface NAME   NAME のインターフェースだけ (:physical: "
                        "すべての物理インターフェース、:router: ルーター)\n"
                        "  --days N           直近 N 日の日ごとの合計\n"
                        "  --months N         直近 N か月の月ごとの合計\n"
                        "  --hours N          直近 N 時間の時間ごとの合計\n"
                        "  --json             ひとつの JSON オブジェクトで出力\n"
                        "  --csv              履歴ウィンドウと同じ CSV で出力 (日ごと)\n"
                        "  --openmetrics      Prometheus などのための OpenMetrics テキストで出力\n"
                        "  --prometheus       Prometheus のテキスト形式 (node_exporter の "
                        "textfile) で出力\n"
                        "  --apps             (上の二つと) 今日のアプリケーションごとの合計も\n"
                        "  --check-allowance  上限が最も高いしきい値に達していれば終了コード 3\n"
                        "  --config FILE      FILE の設定の横にある履歴を読みます\n"
                        "\n"
                        "終了コード: 0 正常、1 履歴がない、2 コマンド ラインの誤り、3 上限が"
                        "最も高いしきい値に達した、4 履歴を読めない、5 出力を書けない\n"));
}

}  // namespace

// Works in steps that each may end the run: parse, locate the settings, find the history, build
// the report, format it. A step that fails sets err and its own status while out is still empty,
// so a caller never gets half a report. The time comes from the caller and is passed on to the
// report as it is.
int RunTotals(const std::vector<std::string>& arguments, const std::string& meterPath,
              std::int64_t nowUtc, std::string& out, std::string& err) {
  out.clear();
  err.clear();
  TTotalsOptions options;
  TTotalsRefusal refusal;
  // Kept instead of acted on at once: wording a refusal needs the language, and finding the
  // language needs the ConfigFile that the parser read.
  const bool parsed = ParseTotalsOptions(arguments, options, refusal);
  // The settings file decides the language, the history and the group's
  // exclusions, as it does for the meter.
  const TSettingsLocation location = UseSettingsOf(meterPath, options.ConfigFile);
  if (!parsed) {
    err = Line(RefusalText(refusal));
    return kTotalsUsage;
  }
  if (options.Help) {
    out = HelpText().toStdString();
    return kTotalsOk;
  }

  std::string historyPath;
  if (!FindHistory(location, historyPath, err)) return kTotalsNoHistory;
  // Only ExcludedAdapters is used from these settings below; the language was already chosen in
  // UseSettingsOf.
  const TSettings settings =
      LoadSettings(SettingsReadPath(location), [](const TSettings&) { return std::int64_t{0}; });
  // Declared outside the try block so that the report outlives the store, which is destroyed
  // before the formatting begins.
  std::optional<TTotalsReport> report;
  TTotalsShortfall shortfall;
  try {
    THistoryStore store(historyPath, THistoryStore::kReadOnly);
    report = BuildTotalsReport(store, options, settings.ExcludedAdapters, nowUtc, shortfall);
  } catch (const std::exception& e) {
    // Reached when the history cannot be opened and also when reading it fails while the report is
    // built.
    err = Line(ErrorText(e));
    return kTotalsUnreadable;
  }
  // An empty report is not an exception: the history was readable but had nothing to show.
  // shortfall tells an empty history from the other case, which is reported as an interface the
  // history does not know.
  if (!report) {
    err = Line(
        shortfall.Why == TTotalsShortfall::TWhy::Empty
            ? Tr("TTotals", QT_TRANSLATE_NOOP("TTotals", "通信量の履歴 %1 はまだ空です。"))
                  .arg(Q(historyPath))
            : Tr("TTotals",
                 QT_TRANSLATE_NOOP("TTotals", "通信量の履歴にインターフェース '%1' はありません。"))
                  .arg(Q(options.Interface)));
    return kTotalsNoHistory;
  }
  // Each format fills out as a whole from the same report, so the store is not read again.
  switch (options.Format) {
    case TTotalsOptions::TFormat::Json:
      out = TotalsJson(*report);
      break;
    case TTotalsOptions::TFormat::Csv:
      out = TotalsCsv(*report);
      break;
    case TTotalsOptions::TFormat::OpenMetrics:
      out = MetricsText(*report, TMetricsFormat::OpenMetrics);
      break;
    case TTotalsOptions::TFormat::Prometheus:
      out = MetricsText(*report, TMetricsFormat::Prometheus);
      break;
    case TTotalsOptions::TFormat::Table:
      out = TotalsTable(*report);
      break;
  }
  // Checked after out is filled, so the caller receives the full report together with this status,
  // and err stays empty. Entries without an allowance are passed over, and one entry past its
  // highest threshold is enough.
  if (options.CheckAllowance)
    for (const TTotalsEntry& e : report->Entries)
      if (e.Allowance && e.Allowance->PastHighest) return kTotalsAllowancePast;
  return kTotalsOk;
}
