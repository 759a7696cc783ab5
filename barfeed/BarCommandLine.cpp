// SPDX-License-Identifier: MIT
#include "barfeed/BarCommandLine.h"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <string_view>

#include "barfeed/BarTemplate.h"
#include "core/Error.h"
#include "core/NameText.h"
#include "core/Settings.h"
#include "i18n/Texts.h"

namespace {

// Turns the argument words into a TBarCommandLine: what to do, the checked choices, or the text to
// show. Split sorts the raw words with the kOptions table and notes the first mistakes without
// judging values; ParseBarCommandLine then checks the choices in a fixed order and returns at the
// first error. HelpText is built from the same table, so an option's parsing and its description
// stay together. Nothing is printed here and no state is kept between calls.
constexpr const char* kProgram = "zindrel";

// The feed's own texts.
std::string BarTr(const char* text, const std::vector<std::string>& args = {}) {
  return Text("TBarCommandLine", text, args);
}

std::string LineTr(const char* text, const std::vector<std::string>& args = {}) {
  return Text("TCommandLine", text, args);
}

// The numeric value is an index into TWords::Values, so the values have to run from 0 without gaps
// and stay below kOptionCount: a new option needs both an enumerator and a row in kOptions.
enum class TOption { Help, Bar, Interface, Interval, Bits, Bytes, Unit, Once, Format, Config };

struct TOptionSpec {
  TOption Option;
  std::array<const char*, 2> Names;  // without dashes; the second may be null
  const char* Value;                 // the value's name; null for a switch
  const char* Context;               // of the description
  const char* Description;
};

const TOptionSpec kOptions[] = {
    {TOption::Help,
     {"h", "help"},
     nullptr,
     "TCommandLine",
     ZD_TRANSLATE_NOOP("TCommandLine", "このヘルプを表示して終了します。")},
    {TOption::Bar,
     {"bar", nullptr},
     "FORMAT",
     "TBarCommandLine",
     ZD_TRANSLATE_NOOP("TBarCommandLine", "出力の形式: waybar、i3bar または plain。")},
    {TOption::Interface,
     {"interface", nullptr},
     "NAME",
     "TBarCommandLine",
     ZD_TRANSLATE_NOOP("TBarCommandLine", "設定の代わりにインターフェース NAME を示します。")},
    {TOption::Interval,
     {"interval", nullptr},
     "MS",
     "TBarCommandLine",
     ZD_TRANSLATE_NOOP("TBarCommandLine", "更新の間隔 (ミリ秒、100 から 3600000)。")},
    {TOption::Bits,
     {"bits", nullptr},
     nullptr,
     "TBarCommandLine",
     ZD_TRANSLATE_NOOP("TBarCommandLine", "ビット毎秒で示します。")},
    {TOption::Bytes,
     {"bytes", nullptr},
     nullptr,
     "TBarCommandLine",
     ZD_TRANSLATE_NOOP("TBarCommandLine", "バイト毎秒で示します。")},
    {TOption::Unit,
     {"unit", nullptr},
     "UNIT",
     "TBarCommandLine",
     ZD_TRANSLATE_NOOP("TBarCommandLine",
                       "単位を固定します: k、M、G (キロ、メガ、ギガ)。既定の auto "
                       "では速度に合わせて変わります。")},
    {TOption::Once,
     {"once", nullptr},
     nullptr,
     "TBarCommandLine",
     ZD_TRANSLATE_NOOP("TBarCommandLine", "1 間隔の後に 1 回だけ書いて終了します。")},
    {TOption::Format,
     {"format", nullptr},
     "TEMPLATE",
     "TBarCommandLine",
     ZD_TRANSLATE_NOOP("TBarCommandLine",
                       "テキストの書式: {down} {up} {total} (速度)、{today} {today_down} "
                       "{today_up} {month} (バイト数)、{interface}、{state} (up、down、gone)。")},
    {TOption::Config,
     {"config", nullptr},
     "FILE",
     "TBarCommandLine",
     ZD_TRANSLATE_NOOP("TBarCommandLine", "設定を通常の場所ではなく FILE から読みます。")},
};
constexpr std::size_t kOptionCount = std::size(kOptions);

// Takes the name with its dashes already removed and compares it whole, case included: "int" does
// not stand for "interval". A name matches after one dash or two, so "-help" and "--h" both work.
const TOptionSpec* Find(std::string_view name) {
  for (const TOptionSpec& spec : kOptions)
    for (const char* n : spec.Names)
      if (n != nullptr && name == n) return &spec;
  return nullptr;
}

// The words as the parser took them: each option's values in order, the
// words that are no option, and the first refusal.
struct TWords {
  std::array<std::vector<std::string>, kOptionCount> Values;  // a switch: one "" per time
  std::vector<std::string> Positional;
  std::string Unknown;  // the first unknown option as typed, without "=value"
  std::string Refusal;  // the first other refusal, translated
  bool Set(TOption o) const { return !Values[static_cast<std::size_t>(o)].empty(); }
  // Needs Set(o) to be true, as back() on an empty vector is undefined. The last of several wins:
  // "--interval 200 --interval 500" gives 500, and the earlier value is not checked.
  const std::string& Last(TOption o) const { return Values[static_cast<std::size_t>(o)].back(); }
};

// Does not stop at a mistake: it notes the first unknown option and the first other refusal and
// reads on, so a later --config is still found and the caller decides which error comes first.
TWords Split(const std::vector<std::string>& arguments) {
  TWords words;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--") {
      words.Positional.insert(words.Positional.end(), arguments.begin() + static_cast<long>(i) + 1,
                              arguments.end());
      break;
    }
    // A lone "-" and an empty word are too short to hold an option's name and count as positional.
    if (word.size() < 2 || word[0] != '-') {
      words.Positional.push_back(word);
      continue;
    }
    const std::size_t dashes = word[1] == '-' ? 2 : 1;
    // Only the first '=' splits the word: "--format=a=b" gives the typed part "--format" and the
    // value "a=b". Without one, eq is npos and substr returns the whole word.
    const std::size_t eq = word.find('=');
    const std::string typed = word.substr(0, eq);
    // An '=' can only follow the dashes counted above, so typed keeps them and substr(dashes)
    // stays in range. "--=x" leaves an empty name, which matches no row.
    const TOptionSpec* spec = Find(std::string_view(typed).substr(dashes));
    if (spec == nullptr) {
      if (words.Unknown.empty()) words.Unknown = typed;
      continue;
    }
    std::vector<std::string>& values = words.Values[static_cast<std::size_t>(spec->Option)];
    if (spec->Value == nullptr) {
      if (eq != std::string::npos && words.Refusal.empty())
        words.Refusal =
            BarTr(ZD_TRANSLATE_NOOP("TBarCommandLine", "'%1' には値を付けられません。"), {typed});
      values.emplace_back();
    } else if (eq != std::string::npos) {
      // "--config=" stores an empty string, which makes Set true and lets the caller tell an empty
      // value from an option not given.
      values.push_back(word.substr(eq + 1));
    } else if (i + 1 < arguments.size()) {
      // Advancing i consumes the next word, so it is not parsed as an option as well: "--bar
      // --once" makes "--once" the format and leaves Once unset.
      values.push_back(arguments[++i]);
    } else if (words.Refusal.empty()) {
      words.Refusal =
          LineTr(ZD_TRANSLATE_NOOP("TCommandLine", "'%1' の後に値がありません。"), {word});
    }
  }
  return words;
}

// Counts the bytes that do not continue a UTF-8 character (continuation bytes are 10xxxxxx), hence
// code points: "速度" has six bytes and counts 2.
std::size_t Columns(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The help: the usage, what the feed does, and its options, each
// description beside its names and folded at spaces to fit 79 columns.
std::string HelpText() {
  std::string text =
      BarTr(ZD_TRANSLATE_NOOP("TBarCommandLine", "使い方: %1 --bar FORMAT [オプション]"),
            {kProgram}) +
      "\n" +
      BarTr(ZD_TRANSLATE_NOOP("TBarCommandLine",
                              "ステータス バーのために、通信量を更新ごとに 1 "
                              "行ずつ標準出力へ書きます。")) +
      "\n\n" + BarTr(ZD_TRANSLATE_NOOP("TBarCommandLine", "オプション:")) + "\n";
  std::vector<std::string> names;
  std::size_t width = 0;
  for (const TOptionSpec& spec : kOptions) {
    std::string name;
    for (const char* n : spec.Names) {
      if (n == nullptr) continue;
      if (!name.empty()) name += ", ";
      name += (n[1] == '\0' ? "-" : "--") + std::string(n);
    }
    if (spec.Value != nullptr) name += std::string(" <") + spec.Value + ">";
    // Bytes serve as columns here because these names are ASCII. The widest, "--format
    // <TEMPLATE>", has 19, which makes the indent 2 + 19 + 2 = 23.
    width = std::max(width, name.size());
    names.push_back(std::move(name));
  }
  constexpr std::size_t kLine = 79;
  const std::size_t indent = 2 + width + 2;
  for (std::size_t o = 0; o < kOptionCount; ++o) {
    std::string line = "  " + names[o] + std::string(width + 2 - names[o].size(), ' ');
    std::size_t used = indent;
    std::string_view rest = Text(kOptions[o].Context, kOptions[o].Description);
    bool firstWord = true;
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      const std::string_view word = rest.substr(0, space);
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
      // The 1 is the space before the word. With used at 70, a word of 8 columns still fits (79)
      // and one of 9 starts a new line, where the space is dropped. The first word stays beside
      // the names however long it is.
      if (!firstWord && used + 1 + Columns(word) > kLine) {
        text += line + "\n";
        line = std::string(indent, ' ');
        used = indent;
      } else if (!firstWord) {
        line += ' ';
        ++used;
      }
      line += word;
      used += Columns(word);
      firstWord = false;
    }
    text += line + "\n";
  }
  return text;
}

// Follows symbolic links, so a link to a folder counts as one. A failed stat gives false, so a
// path that does not exist is not taken for a folder.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The first failure wins, in this order: unknown option, other refusal, positional word, then the
// options one by one. Help comes after the first three but before any value is checked, so "--help
// --interval x" shows the help while "--help x" is an error.
TBarCommandLine ParseBarCommandLine(const std::vector<std::string>& arguments) {
  TBarCommandLine result;
  const auto error = [&](const std::string& what) {
    result.Action = TBarCommandLine::TAction::Error;
    // The feed's options are listed by the feed's own help.
    result.Text = BarTr(ZD_TRANSLATE_NOOP("TBarCommandLine", "%1: %2 ('%1 --bar --help' を参照)"),
                        {kProgram, what});
    return result;
  };
  const TWords words = Split(arguments);
  // Settled before the first possible return, because help and errors need ConfigFile too. A
  // folder is left out here and refused only at the end, after the other options.
  const std::string file = words.Set(TOption::Config) ? words.Last(TOption::Config) : std::string();
  if (!file.empty() && !IsFolder(file)) result.ConfigFile = file;
  if (!words.Unknown.empty())
    return error(
        LineTr(ZD_TRANSLATE_NOOP("TCommandLine", "不明なオプション '%1'。"), {words.Unknown}));
  if (!words.Refusal.empty()) return error(words.Refusal);
  if (!words.Positional.empty())
    return error(
        LineTr(ZD_TRANSLATE_NOOP("TCommandLine", "余分な引数 '%1'。"), {words.Positional[0]}));
  // "--bar --help" asks for this help: "--help" is taken for the format.
  const bool helpAsFormat = words.Set(TOption::Bar) && (words.Last(TOption::Bar) == "--help" ||
                                                        words.Last(TOption::Bar) == "-h");
  if (words.Set(TOption::Help) || helpAsFormat) {
    result.Action = TBarCommandLine::TAction::Help;
    result.Text = HelpText();
    return result;
  }
  if (!words.Set(TOption::Bar))
    return error(BarTr(ZD_TRANSLATE_NOOP("TBarCommandLine", "'--bar FORMAT' がありません。")));
  const std::string& format = words.Last(TOption::Bar);
  const std::optional<TBarFormat> chosen = ParseBarFormat(format);
  if (!chosen)
    return error(BarTr(
        ZD_TRANSLATE_NOOP("TBarCommandLine", "不明な形式 '%1' (waybar、i3bar、plain のいずれか)。"),
        {format}));
  result.Format = *chosen;
  if (words.Set(TOption::Interface)) {
    result.Interface = words.Last(TOption::Interface);
    // Refused because an empty Interface in the result would mean the settings' choice.
    if (result.Interface.empty())
      return error(BarTr(ZD_TRANSLATE_NOOP("TBarCommandLine", "'--interface' の値が空です。")));
    // A typo of a ':' name would otherwise follow the default route unseen.
    if (IsReservedAdapterName(result.Interface) && !IsKnownReservedName(result.Interface))
      return error(BarTr(ZD_TRANSLATE_NOOP("TBarCommandLine",
                                           "'--interface' の値 '%1' は不明な名前です "
                                           "(':' で始まる名前は :physical と :router だけです)。"),
                         {PrintableName(result.Interface)}));
  }
  if (words.Set(TOption::Interval)) {
    const std::string& value = words.Last(TOption::Interval);
    std::int64_t ms = 0;
    // from_chars takes no leading space or '+' and stops at the first character that is no digit,
    // so "250ms" leaves end short of the value's end and is refused. A number too large for 64
    // bits is reported in why.
    const auto [end, why] = std::from_chars(value.data(), value.data() + value.size(), ms);
    if (why != std::errc() || end != value.data() + value.size() || value.empty() ||
        ms < kBarMinInterval || ms > kBarMaxInterval)
      return error(BarTr(
          ZD_TRANSLATE_NOOP("TBarCommandLine",
                            "'--interval' の値 '%1' は 100 から 3600000 の整数ではありません。"),
          {value}));
    // The range check above makes the narrowing lossless: 3600000 fits in 32 bits.
    result.Interval = static_cast<std::int32_t>(ms);
  }
  // Checked before either is applied; otherwise the two assignments below would quietly let
  // --bytes win, whatever the order typed.
  if (words.Set(TOption::Bits) && words.Set(TOption::Bytes))
    return error(BarTr(
        ZD_TRANSLATE_NOOP("TBarCommandLine", "'--bits' と '--bytes' は同時に指定できません。")));
  if (words.Set(TOption::Bits)) result.Bits = true;
  if (words.Set(TOption::Bytes)) result.Bits = false;
  if (words.Set(TOption::Unit)) {
    const std::string& value = words.Last(TOption::Unit);
    const std::optional<TRateUnit> pinned = ParseBarUnit(value);
    if (!pinned)
      return error(BarTr(
          ZD_TRANSLATE_NOOP("TBarCommandLine", "不明な単位 '%1' (auto、k、M、G のいずれか)。"),
          {value}));
    result.Unit = *pinned;
  }
  result.Once = words.Set(TOption::Once);
  if (words.Set(TOption::Format)) {
    result.Template = words.Last(TOption::Format);
    if (result.Template.empty())
      return error(BarTr(ZD_TRANSLATE_NOOP("TBarCommandLine", "'--format' の値が空です。")));
    if (const std::optional<std::string> bad = BarTemplateError(result.Template))
      return error(BarTr(ZD_TRANSLATE_NOOP("TBarCommandLine",
                                           "'--format' の '%1' は使えません (使えるのは "
                                           "{down} {up} {total} {today} {today_down} "
                                           "{today_up} {month} {interface} {state})。"),
                         {*bad}));
  }
  if (words.Set(TOption::Config)) {
    // Reached with an empty file only when --config was given an empty value; without the option
    // the whole block is skipped.
    if (file.empty())
      return error(LineTr(ZD_TRANSLATE_NOOP("TCommandLine", "'--config' の値が空です。")));
    if (IsFolder(file))
      return error(LineTr(
          ZD_TRANSLATE_NOOP("TCommandLine", "'%1' はフォルダーで、設定ファイルではありません。"),
          {file}));
  }
  return result;
}
