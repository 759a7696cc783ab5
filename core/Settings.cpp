// SPDX-License-Identifier: MIT
#include "core/Settings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <type_traits>
#include <variant>

#include "core/Error.h"
#include "core/IniFile.h"
#include "core/NameText.h"
#include "core/PathOwner.h"
#include "links/Links.h"

namespace {

constexpr const char* kMain = "Main";
// Windows reads a profile string through a 2048-byte buffer.
constexpr std::size_t kMaxStringBytes = 2047;

// Cuts to kMaxStringBytes without splitting a UTF-8 sequence: a cut that
// would land inside one moves back to the sequence's first byte.
std::string CutString(std::string s) {
  if (s.size() <= kMaxStringBytes) return s;
  std::size_t cut = kMaxStringBytes;
  for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0u) == 0x80u;
       ++back) {
    --cut;
  }
  // Not UTF-8 at all (more continuation bytes than a sequence holds): cut bytes.
  if ((static_cast<unsigned char>(s[cut]) & 0xC0u) == 0x80u) cut = kMaxStringBytes;
  s.resize(cut);
  return s;
}

std::int64_t LowByte(std::int64_t v) {
  return v & 0xFF;
}

// 0 and below all mean automatic.
std::int64_t FullScale(std::int64_t v) {
  return std::clamp<std::int64_t>(v, 0, kMaxFullScale);
}

std::int64_t Interval(std::int64_t v) {
  return std::max<std::int64_t>(v, kMinInterval);
}

std::int64_t Zoom(std::int64_t v) {
  return std::clamp<std::int64_t>(v, 0, 4);
}

// Where a key's value lives in TSettings, and in TOptionInformation when
// the options dialog edits it.
using TNames = std::vector<std::string>;
using TMember =
    std::variant<bool TSettings::*, std::uint8_t TSettings::*, std::int32_t TSettings::*,
                 std::int64_t TSettings::*, std::string TSettings::*, TNames TSettings::*>;
using TOptionMember =
    std::variant<std::monostate, bool TOptionInformation::*, std::uint8_t TOptionInformation::*,
                 std::int32_t TOptionInformation::*, std::int64_t TOptionInformation::*,
                 std::string TOptionInformation::*, TNames TOptionInformation::*>;

// The default when the file has none: a number (booleans 0 or 1), a text
// (a list of names: the blank-separated text), or the link speed of the
// selected interface div 8 (automatic for all physical interfaces, which
// have no one speed).
struct TLinkSpeed {};
using TDefault = std::variant<std::int64_t, const char*, TLinkSpeed>;

// One key of section Main. Clamp makes any number one the meter can use; it
// applies alike to what is read, what is written and what the options dialog
// hands back. With Omit0 a number that is 0 is left out of the file.
struct TSettingKey {
  const char* Key;
  TMember Member;
  TDefault Default;
  std::int64_t (*Clamp)(std::int64_t) = nullptr;
  TOptionMember Option = {};
  bool Omit0 = false;
};

// Every key, in the order of the file: a file made from scratch lists them so.
const TSettingKey kKeys[] = {
    {"Top", &TSettings::Top, std::int64_t{0}},
    {"Left", &TSettings::Left, std::int64_t{0}},
    {"Interval", &TSettings::Interval, std::int64_t{1000}, Interval, &TOptionInformation::Interval},
    {"Alpha", &TSettings::Alpha, std::int64_t{200}, LowByte, &TOptionInformation::Alpha},
    {"FixPosition", &TSettings::FixPosition, std::int64_t{0}},
    {"StayOnTop", &TSettings::StayOnTop, std::int64_t{0}},
    {"GraphType", &TSettings::GraphType, std::int64_t{0}, LowByte, &TOptionInformation::GraphType},
    {"SkinDirectory", &TSettings::SkinDirectory, "default", nullptr,
     &TOptionInformation::SkinDirectory},
    {"Adapter", &TSettings::Adapter, std::int64_t{0}, nullptr, &TOptionInformation::Adapter},
    {"AdapterName", &TSettings::AdapterName, "", nullptr, &TOptionInformation::AdapterName},
    {"MaxTransfer_Total", &TSettings::MaxTransferTotal, TLinkSpeed{}, FullScale,
     &TOptionInformation::MaxTransfer_Total},
    {"MaxTransfer_In", &TSettings::MaxTransferIn, TLinkSpeed{}, FullScale,
     &TOptionInformation::MaxTransfer_In},
    {"MaxTransfer_Out", &TSettings::MaxTransferOut, TLinkSpeed{}, FullScale,
     &TOptionInformation::MaxTransfer_Out},
    {"UnitBps", &TSettings::UnitBps, std::int64_t{1}, nullptr, &TOptionInformation::UnitBps},
    // The dialog shows the zoom in effect, not this setting: the window
    // hands it over itself.
    {"Zoom", &TSettings::Zoom, std::int64_t{0}, Zoom, {}, true},
    // Emptied, the key stays (empty) where the file had it, so that no old
    // list comes back; a file that never had it does not get it.
    {"ExcludedAdapters", &TSettings::ExcludedAdapters, "", nullptr,
     &TOptionInformation::ExcludedAdapters},
};

std::int64_t Clamped(const TSettingKey& key, std::int64_t v) {
  return key.Clamp != nullptr ? key.Clamp(v) : v;
}

template <typename T>
void Store(T& member, const TSettingKey& key, std::int64_t v) {
  if constexpr (std::is_same_v<T, bool>)
    member = v != 0;
  else
    member = static_cast<T>(Clamped(key, v));
}

template <typename T>
std::int64_t NumberOf(T v) {
  if constexpr (std::is_same_v<T, bool>)
    return v ? 1 : 0;
  else
    return static_cast<std::int64_t>(v);
}

// Copies the value of member from to member to, both numbers (clamped as
// key says) or both strings.
template <typename TTo, typename TFrom>
void Copy(TTo& to, const TFrom& from, const TSettingKey& key) {
  if constexpr (std::is_same_v<TTo, std::string> || std::is_same_v<TFrom, std::string> ||
                std::is_same_v<TTo, TNames> || std::is_same_v<TFrom, TNames>) {
    // Only a text goes to a text; no key pairs a text with a number.
    if constexpr (std::is_same_v<TTo, TFrom>) to = from;
  } else {
    Store(to, key, NumberOf(from));
  }
}

// Calls f(key, member, option) for each key the options dialog edits.
template <typename F>
void ForEachOption(F&& f) {
  for (const TSettingKey& key : kKeys) {
    std::visit(
        [&](auto member, auto option) {
          if constexpr (!std::is_same_v<decltype(option), std::monostate>) f(key, member, option);
        },
        key.Member, key.Option);
  }
}

// The kernel's rule for a name (dev_valid_name): at most 15 bytes, not "."
// or "..", and no '/', ':' or blank.
bool CanBeInterfaceName(std::string_view word) {
  if (word.empty() || word.size() > 15 || word == "." || word == "..") return false;
  return word.find_first_of("/:") == std::string_view::npos;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool IsAllPhysical(const std::string& adapterName) {
  return adapterName == kAllPhysicalName;
}

bool IsRouter(const std::string& adapterName) {
  return adapterName == kRouterName;
}

bool IsReservedAdapterName(const std::string& adapterName) {
  return !adapterName.empty() && adapterName.front() == ':';
}

bool IsKnownReservedName(const std::string& adapterName) {
  return std::find(std::begin(kKnownReservedNames), std::end(kKnownReservedNames), adapterName) !=
         std::end(kKnownReservedNames);
}

std::vector<std::string> ParseAdapterNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string word = SettingsNameBytes(text.substr(at, end - at));
    if (CanBeInterfaceName(word) && std::find(names.begin(), names.end(), word) == names.end())
      names.push_back(word);
    at = end;
  }
  return names;
}

std::string AdapterNamesText(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ' ';
    text += SettingsNameText(name);
  }
  return text;
}

std::int32_t EffectiveInterval(std::int32_t interval) {
  return interval < kMinInterval ? kMinInterval : interval;
}

TSettings LoadSettings(const std::string& path,
                       const std::function<std::int64_t(const TSettings&)>& speedOf,
                       TIniRead* read) {
  const bool foreign = IsForeignSettingsPath(path);
  if (foreign && read != nullptr) *read = TIniRead::Foreign;
  const TIniFile ini = foreign ? TIniFile() : TIniFile::Open(path, read);
  TSettings s;
  for (const TSettingKey& key : kKeys) {
    std::visit(
        [&](auto member) {
          auto& value = s.*member;
          using T = std::remove_reference_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::string>) {
            value = CutString(ini.ReadString(kMain, key.Key, std::get<const char*>(key.Default)));
            // An interface's name: the kernel's bytes, written as escapes
            // where they are not plain text.
            if (&value == &s.AdapterName) value = SettingsNameBytes(value);
          } else if constexpr (std::is_same_v<T, TNames>) {
            value = ParseAdapterNames(
                ini.ReadString(kMain, key.Key, std::get<const char*>(key.Default)));
          } else {
            // The link speed is asked before each read that falls back on it;
            // AdapterName is read by then.
            const std::int64_t fallback = std::holds_alternative<TLinkSpeed>(key.Default)
                                              ? (IsAllPhysical(s.AdapterName) ? 0 : speedOf(s) / 8)
                                              : std::get<std::int64_t>(key.Default);
            if constexpr (std::is_same_v<T, bool>)
              value = ini.ReadBool(kMain, key.Key, fallback != 0);
            else if constexpr (std::is_same_v<T, std::int64_t>)
              Store(value, key, ini.ReadInt64(kMain, key.Key, fallback));
            else
              Store(value, key,
                    ini.ReadInteger(kMain, key.Key, static_cast<std::int32_t>(fallback)));
          }
        },
        key.Member);
  }
  s.Router = ReadRouterSettings(ini);
  return s;
}

TRouterSettings ReadRouterSettings(const TIniFile& ini) {
  constexpr const char* kRouter = "Router";
  TRouterSettings r;
  std::string protocol = ini.ReadString(kRouter, "Protocol", "upnp");
  for (char& c : protocol) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (protocol == "snmp") r.Protocol = TRouterSettings::TProtocol::Snmp;
  r.Address = CutString(ini.ReadString(kRouter, "Address", ""));
  r.Community = CutString(ini.ReadString(kRouter, "Community", "public"));
  const std::int32_t port = ini.ReadInteger(kRouter, "Port", 161);
  r.Port = port >= 1 && port <= 65535 ? port : 161;
  r.WanInterface = CutString(ini.ReadString(kRouter, "WanInterface", ""));
  return r;
}

void SaveSettings(const std::string& path, const TSettings& s) {
  // Also where another user planted a link since the start.
  if (IsForeignSettingsPath(path)) throw SettingsUnreadableError(path, TIniRead::Foreign);
  TIniFile ini = TIniFile::OpenForUpdate(path);
  for (const TSettingKey& key : kKeys) {
    std::visit(
        [&](auto member) {
          const auto& value = s.*member;
          using T = std::remove_cvref_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::string>) {
            ini.WriteString(kMain, key.Key,
                            &value == &s.AdapterName ? SettingsNameText(value) : value);
          } else if constexpr (std::is_same_v<T, TNames>) {
            if (!value.empty() || ini.HasKey(kMain, key.Key))
              ini.WriteString(kMain, key.Key, AdapterNamesText(value));
          } else if constexpr (std::is_same_v<T, bool>) {
            ini.WriteBool(kMain, key.Key, value);
          } else {
            const std::int64_t number = Clamped(key, NumberOf(value));
            if (number != 0 || !key.Omit0) ini.WriteInteger(kMain, key.Key, number);
          }
        },
        key.Member);
  }
  ini.SaveAs(path);
}

void SettingsToOptions(const TSettings& settings, TOptionInformation& info) {
  ForEachOption([&](const TSettingKey& key, auto member, auto option) {
    Copy(info.*option, settings.*member, key);
  });
}

void OptionsToSettings(const TOptionInformation& info, TSettings& settings) {
  ForEachOption([&](const TSettingKey& key, auto member, auto option) {
    Copy(settings.*member, info.*option, key);
  });
}

bool IsForeignSettingsPath(const std::string& path) {
  using TRisk = TPathOwnerCheck::TRisk;
  const TRisk risk = CheckPathOwners(path).Risk;
  return risk == TRisk::ForeignFolder || risk == TRisk::ForeignLink || risk == TRisk::ForeignFile;
}

EZDError SettingsUnreadableError(const std::string& path, TIniRead read) {
  if (read == TIniRead::Foreign)
    return EZDError(ZD_TRANSLATE_NOOP("EZDError",
                                      "設定ファイル %1 は、ほかのユーザーのもの (ファイル、リンク"
                                      "またはフォルダー) なので使いません。既定の設定で起動します。"
                                      "この設定ファイルには書き込みません。"),
                    {path});
  const char* id =
      read == TIniRead::TooLarge
          ? ZD_TRANSLATE_NOOP("EZDError",
                              "設定ファイル %1 は大きすぎるため読み込めません。"
                              "既定の設定で起動します。この設定ファイルは上書きしません。")
          : ZD_TRANSLATE_NOOP("EZDError",
                              "設定ファイル %1 を読み込めません。"
                              "既定の設定で起動します。この設定ファイルは上書きしません。");
  return EZDError(id, {path});
}

std::string SettingsUnreadableMessage(const std::string& path, TIniRead read) {
  return SettingsUnreadableError(path, read).what();
}

std::string ExeDirOf(const std::string& exePath) {
  const std::size_t slash = exePath.rfind('/');
  if (slash == std::string::npos) return {};
  return exePath.substr(0, slash == 0 ? 1 : slash);
}

std::string GetExeDir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : ExeDirOf(exe.string());
}

std::string StripExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // Leading dots name a hidden file; they start no extension.
  const std::size_t firstOther = path.find_first_not_of('.', nameAt);
  if (dot == std::string::npos || dot < nameAt || firstOther == std::string::npos ||
      dot < firstOther) {
    return path;
  }
  return path.substr(0, dot);
}

std::string SettingsPathFor(const std::string& exePath) {
  return StripExtension(exePath) + ".ini";
}
