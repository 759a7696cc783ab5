// SPDX-License-Identifier: MIT
#include "totals/AllowanceCommand.h"

#include <QCoreApplication>
#include <QString>
#include <cctype>
#include <exception>

#include "core/SettingsLocation.h"
#include "history/Allowance.h"
#include "history/ByteUnits.h"
#include "history/TrafficHistory.h"
#include "links/Links.h"
#include "totals/CommandText.h"
#include "totals/Totals.h"
#include "totals/TotalsOptions.h"
#include "ui/Translations.h"

using namespace totals;

namespace {

using TWhy = TAllowanceRefusal::TWhy;

// Sets or clears a monthly traffic allowance in the stored history and reports what then stands.
// The parser fills in options or a refusal; the settings are located next, because they choose the
// language, and only then is a refusal put into words. A valid request finds the history file and
// hands the store a callback built on Apply, which edits the stored allowance and keeps a copy for
// the closing message. Refuse is the parser's way out on failure: it records the reason and
// returns false, so that the parser can return its result directly.
bool Refuse(TAllowanceRefusal& refusal, TWhy why, std::string arg, std::string value = {}) {
  refusal = {why, std::move(arg), std::move(value)};
  return false;
}

// A day of the month, 1 to 31, in plain digits.
std::optional<int> ReadDay(const std::string& text) {
  // The length limit keeps the sum below 100, so it cannot overflow. "07" gives 0 * 10 + 7 = 7,
  // while "007" is refused for its length.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int day = 0;
  for (const char c : text) {
    // isdigit is undefined for negative values, which the bytes of non-ASCII text have where char
    // is signed; hence the cast.
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    day = day * 10 + (c - '0');
  }
  if (day < 1 || day > 31) return std::nullopt;
  return day;
}

bool IsHelp(const std::string& a) {
  return a == "--help" || a == "-h";
}

// Turns the parser's reason into a sentence and wraps it in a pointer to the help.
// QT_TRANSLATE_NOOP leaves the literal as it is and only marks it for Qt's extraction tools; the
// lookup happens in Tr at run time, so the language must be in use before this is called. The
// context passed to Tr has to match the one in the macro, or the translation is not found.
QString RefusalText(const TAllowanceRefusal& r) {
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
    case TWhy::Extra:
      what =
          Tr("TCommandLine", QT_TRANSLATE_NOOP("TCommandLine", "余分な引数 '%1'。")).arg(Q(r.Arg));
      break;
    case TWhy::BadLimit:
      // One arg call fills both places at once, so a "%1" or "%2" inside the typed value is shown
      // as typed instead of being replaced.
      what = Tr("TAllowanceCommand",
                QT_TRANSLATE_NOOP("TAllowanceCommand",
                                  "'%1' の値 '%2' は 0.1 GB から 1000000 GB の大きさ (50GB、"
                                  "500MB など) ではありません。"))
                 .arg(Q(r.Arg), Q(r.Value));
      break;
    case TWhy::BadDay:
      what = Tr("TTotals",
                QT_TRANSLATE_NOOP("TTotals", "'%1' の値 '%2' は 1 から %3 の整数ではありません。"))
                 .arg(Q(r.Arg), Q(r.Value))
                 .arg(31);
      break;
    case TWhy::BadThresholds:
      what = Tr("TAllowanceCommand",
                QT_TRANSLATE_NOOP("TAllowanceCommand",
                                  "'%1' の値 '%2' は 1 から 1000 の百分率の並び (80,100 など) "
                                  "ではありません。"))
                 .arg(Q(r.Arg), Q(r.Value));
      break;
    case TWhy::WithTotals:
      what = Tr("TAllowanceCommand",
                QT_TRANSLATE_NOOP("TAllowanceCommand",
                                  "'--allowance' と '--totals' は同時に使えません。"));
      break;
    case TWhy::ClearAndSet:
      what = Tr("TAllowanceCommand",
                QT_TRANSLATE_NOOP("TAllowanceCommand",
                                  "'--clear' は '--limit'、'--reset-day'、'--thresholds' と同時に"
                                  "使えません。"));
      break;
    case TWhy::Incomplete:
      what = Tr("TAllowanceCommand",
                QT_TRANSLATE_NOOP("TAllowanceCommand",
                                  "'--limit' と '--reset-day'、または '--clear' が必要です。"));
      break;
    // Each refusal the parser makes carries a reason, so this case only completes the switch.
    case TWhy::None:
      break;
  }
  return Tr("TAllowanceCommand",
            QT_TRANSLATE_NOOP("TAllowanceCommand", "%1 ('zindrel --allowance --help' を参照)"))
      .arg(what);
}

QString HelpText() {
  return Tr("TAllowanceCommand",
            QT_TRANSLATE_NOOP(
                "TAllowanceCommand",
                "使い方: zindrel --allowance NAME --limit SIZE --reset-day DAY [--thresholds "
                "LIST]\n"
                "       zindrel --allowance NAME --clear\n"
                "インターフェース NAME (:physical: すべての物理インターフェース) の月ごとの上限を"
                "履歴ウィンドウと同じように設定または解除します。動いているメーターは次の書き込み"
                "から従います。\n"
                "\n"
                "  --limit SIZE        上限 (10 進の単位: 50GB、500MB、1.5TB)\n"
                "  --reset-day DAY     毎月 DAY 日 (1 から 31) に切り替え\n"
                "  --thresholds LIST   知らせる百分率 (80,100 など; 既定: 今のもの、なければ "
                "80,100)\n"
                "  --clear             上限を解除します\n"
                "  --config FILE       FILE の設定の横にある履歴を使います\n"
                "\n"
                "終了コード: 0 正常、1 履歴またはインターフェースがない、2 コマンド ラインの誤り、"
                "4 履歴を読み書きできない、5 出力を書けない\n"));
}

QString Bytes(std::int64_t count) {
  return Q(FormatBytes(count));
}

// The window's rules: thresholds not given keep those stored (the default
// for a new allowance); the same limit and day keep what was announced in
// the period, so that no threshold is told twice in it; another limit or
// day is announced afresh. False when nothing changes.
bool Apply(const TAllowanceOptions& options, std::optional<TAllowance>& allowance) {
  if (options.Clear) {
    // Read before the reset, because the result tells RunAllowance whether an allowance was
    // removed or there was none to remove.
    const bool had = allowance.has_value();
    allowance.reset();
    return had;
  }
  // Both optionals hold a value here: without --clear, the parser accepts a command line only if
  // it gives a limit and a day.
  TAllowance next{*options.LimitBytes, *options.ResetDay, 0, 0};
  if (options.Thresholds)
    next.Thresholds = *options.Thresholds;
  else if (allowance)
    next.Thresholds = allowance->Thresholds;
  // With 50 GB and day 1 stored, giving the same two again with other thresholds enters this
  // branch; 60 GB or day 2 does not, and next keeps its zeros.
  if (allowance && allowance->LimitBytes == next.LimitBytes &&
      allowance->ResetDay == next.ResetDay) {
    next.NotifiedPeriod = allowance->NotifiedPeriod;
    next.NotifiedPercent = allowance->NotifiedPercent;
  }
  // Compared before the assignment below, after which the two would be equal.
  const bool changed = !allowance || !(*allowance == next);
  allowance = next;
  return changed;
}

}  // namespace

// Index 0 is the program's name. The search with rfind at position 0 matches only at the start, so
// "--allowance=eth0" counts and "--allowances" does not.
bool AsksForAllowance(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i)
    if (arguments[i] == "--allowance" || arguments[i].rfind("--allowance=", 0) == 0) return true;
  return false;
}

// Goes through the arguments once and stops at the first one it refuses. Single values are checked
// inside the loop; rules about combinations wait until after it, because the options may come in
// any order. A repeated option replaces its earlier value. After a refusal, options still holds
// what was read up to that point, and RunAllowance uses its ConfigFile.
bool ParseAllowanceOptions(const std::vector<std::string>& arguments, TAllowanceOptions& options,
                           TAllowanceRefusal& refusal) {
  options = {};
  refusal = {};
  bool named = false, totals = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // An empty argument and a lone "-" count as stray too, like a word that no option before it
    // took as its value.
    if (a.size() < 2 || a[0] != '-') return Refuse(refusal, TWhy::Extra, a);
    std::string name, value;
    const bool hasValue = SplitOption(a, name, value);
    // Uses the value joined to the option or else the next argument, moving i so that the loop
    // skips it. The next argument is taken whatever it looks like: in "--reset-day --clear" the
    // day is read from "--clear" and refused as BadDay, not as a missing value.
    const auto takeValue = [&]() {
      if (!hasValue) {
        if (i + 1 >= arguments.size()) return Refuse(refusal, TWhy::MissingValue, name);
        value = arguments[++i];
      }
      if (value.empty()) return Refuse(refusal, TWhy::EmptyValue, name);
      return true;
    };
    const auto flag = [&](bool& target) {
      // A flag takes no value, so something like "--clear=yes" is refused as unknown and reported
      // as a whole.
      if (hasValue) return Refuse(refusal, TWhy::UnknownOption, a);
      target = true;
      return true;
    };
    if (IsHelp(name)) {
      if (!flag(options.Help)) return false;
    } else if (name == "--allowance") {
      // "--allowance --help" asks for the help, not for an interface so named.
      if (!hasValue && i + 1 < arguments.size() && IsHelp(arguments[i + 1])) continue;
      if (!takeValue()) return false;
      options.Interface = value;
      named = true;
    } else if (name == "--totals") {
      if (!flag(totals)) return false;
    } else if (name == "--config") {
      if (!takeValue()) return false;
      options.ConfigFile = value;
    } else if (name == "--limit") {
      if (!takeValue()) return false;
      const std::optional<std::int64_t> bytes = ParseBytes(value);
      // Both bounds are allowed themselves: 100000000 bytes pass, 99999999 do not.
      if (!bytes || *bytes < kMinAllowanceBytes || *bytes > kMaxAllowanceBytes)
        return Refuse(refusal, TWhy::BadLimit, name, value);
      options.LimitBytes = bytes;
    } else if (name == "--reset-day") {
      if (!takeValue()) return false;
      options.ResetDay = ReadDay(value);
      // Returning at once on a bad day means that an empty ResetDay after the loop can only stand
      // for an option that was not given.
      if (!options.ResetDay) return Refuse(refusal, TWhy::BadDay, name, value);
    } else if (name == "--thresholds") {
      if (!takeValue()) return false;
      options.Thresholds = ParseThresholds(value);
      if (!options.Thresholds) return Refuse(refusal, TWhy::BadThresholds, name, value);
    } else if (name == "--clear") {
      if (!flag(options.Clear)) return false;
    } else {
      return Refuse(refusal, TWhy::UnknownOption, a);
    }
  }
  if (totals) return Refuse(refusal, TWhy::WithTotals, "--totals");
  // Comes before the checks for completeness, so "--allowance --help" passes although named was
  // left false. The test for --totals stands earlier and refuses that pair even with --help.
  if (options.Help) return true;
  if (!named) return Refuse(refusal, TWhy::MissingValue, "--allowance");
  if (options.Clear && (options.LimitBytes || options.ResetDay || options.Thresholds))
    return Refuse(refusal, TWhy::ClearAndSet, "--clear");
  // --thresholds alone is incomplete even where a limit is already stored, because the parser does
  // not look into the history.
  if (!options.Clear && (!options.LimitBytes || !options.ResetDay))
    return Refuse(refusal, TWhy::Incomplete, "--allowance");
  return true;
}

int RunAllowance(const std::vector<std::string>& arguments, const std::string& meterPath,
                 std::string& out, std::string& err) {
  out.clear();
  err.clear();
  TAllowanceOptions options;
  TAllowanceRefusal refusal;
  const bool parsed = ParseAllowanceOptions(arguments, options, refusal);
  // Runs for a refused command line as well, since the refusal needs its language; ConfigFile is
  // then what the parser had read before it stopped.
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
  const bool group = options.Interface == kAllPhysicalName;
  std::optional<TAllowance> now;
  bool changed = false;
  // Runs within the store's calls below. Both variables are captured by reference and hold the
  // outcome of the latest call, so a loop over several rows has to gather the results itself.
  const auto change = [&](std::optional<TAllowance>& allowance) {
    changed = Apply(options, allowance);
    now = allowance;
    return changed;
  };
  try {
    // No writer's lock: that one guards the counting, and a meter or
    // recorder holds it all day. One short transaction beside it.
    THistoryStore store(historyPath, THistoryStore::kBesideWriter);
    if (group) {
      store.ChangeGroupAllowance(kAllPhysicalName, change);
    } else {
      // The rows of one name (several devices that used it) are one
      // interface to the user, as for the totals: the allowance goes where
      // the totals read it (the first with one, else the first seen), and
      // --clear clears every one.
      std::vector<std::int64_t> ids;
      for (const TStoredInterface& i : store.Interfaces())
        if (i.Name == options.Interface) ids.push_back(i.Id);
      if (ids.empty()) {
        err =
            Line(Tr("TTotals", QT_TRANSLATE_NOOP(
                                   "TTotals", "通信量の履歴にインターフェース '%1' はありません。"))
                     .arg(Q(options.Interface)));
        return kTotalsNoHistory;
      }
      std::int64_t target = ids.front();
      // With rows 3, 5 and 8 and an allowance on 5 alone, the target is 5; with none on any row it
      // stays 3.
      for (const std::int64_t id : ids)
        if (store.Allowance(id)) {
          target = id;
          break;
        }
      if (options.Clear) {
        bool any = false;
        for (const std::int64_t id : ids) {
          store.ChangeAllowance(id, change);
          // Each call overwrites changed. If the first row had an allowance and the second had
          // none, changed ends up false, and any still remembers the removal.
          any = any || changed;
        }
        changed = any;
      } else {
        store.ChangeAllowance(target, change);
      }
    }
  } catch (const std::exception& e) {
    // Covers opening the store as well as changing it, so both end in the same status.
    err = Line(ErrorText(e));
    return kTotalsUnreadable;
  }
  const QString name = Q(options.Interface);
  QString text;
  // Apply leaves the allowance empty only for --clear, so an empty now means clearing, and changed
  // separates "removed" from "there was none".
  if (!now) {
    text = changed ? Tr("TAllowanceCommand",
                        QT_TRANSLATE_NOOP("TAllowanceCommand", "%1 の上限を解除しました。"))
                         .arg(name)
                   : Tr("TAllowanceCommand",
                        QT_TRANSLATE_NOOP("TAllowanceCommand", "%1 には上限がありません。"))
                         .arg(name);
  } else {
    // The values come from the allowance as it now stands, not from the options, so thresholds
    // kept from before are shown too.
    text = Tr("TAllowanceCommand",
              QT_TRANSLATE_NOOP("TAllowanceCommand",
                                "%1 の上限: %2、毎月 %3 日に切り替え、しきい値 %4 %。"))
               .arg(name, Bytes(now->LimitBytes))
               .arg(now->ResetDay)
               .arg(Q(ThresholdsText(now->Thresholds)));
  }
  out = text.toStdString() + "\n";
  return kTotalsOk;
}
