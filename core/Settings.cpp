#include "core/Settings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Error.h"
#include "core/IniFile.h"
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

std::uint8_t LowByte(std::int32_t v) {
  return static_cast<std::uint8_t>(v & 0xFF);
}

// 0 and below all mean automatic.
std::int64_t FullScale(std::int64_t v) {
  return std::clamp<std::int64_t>(v, 0, kMaxFullScale);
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

bool IsReservedAdapterName(const std::string& adapterName) {
  return !adapterName.empty() && adapterName.front() == ':';
}

std::vector<std::string> ParseAdapterNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string_view word = text.substr(at, end - at);
    if (CanBeInterfaceName(word) && std::find(names.begin(), names.end(), word) == names.end())
      names.emplace_back(word);
    at = end;
  }
  return names;
}

std::string AdapterNamesText(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ' ';
    text += name;
  }
  return text;
}

std::int32_t EffectiveInterval(std::int32_t interval) {
  return interval < kMinInterval ? kMinInterval : interval;
}

TSettings LoadSettings(const std::string& path,
                       const std::function<std::int64_t()>& speedOfSelected, TIniRead* read) {
  const TIniFile ini = TIniFile::Open(path, read);
  TSettings s;
  s.Top = ini.ReadInteger(kMain, "Top", 0);
  s.Left = ini.ReadInteger(kMain, "Left", 0);
  s.Interval = EffectiveInterval(ini.ReadInteger(kMain, "Interval", 1000));
  s.Alpha = LowByte(ini.ReadInteger(kMain, "Alpha", 200));
  s.FixPosition = ini.ReadBool(kMain, "FixPosition", false);
  s.StayOnTop = ini.ReadBool(kMain, "StayOnTop", false);
  s.GraphType = LowByte(ini.ReadInteger(kMain, "GraphType", 0));
  s.SkinDirectory = CutString(ini.ReadString(kMain, "SkinDirectory", "default"));
  s.Adapter = ini.ReadInteger(kMain, "Adapter", 0);
  s.AdapterName = CutString(ini.ReadString(kMain, "AdapterName", ""));
  // All physical interfaces have no one link speed: their default is automatic.
  const auto speed = [&] { return IsAllPhysical(s.AdapterName) ? 0 : speedOfSelected(); };
  s.MaxTransferTotal = FullScale(ini.ReadInt64(kMain, "MaxTransfer_Total", speed() / 8));
  s.MaxTransferIn = FullScale(ini.ReadInt64(kMain, "MaxTransfer_In", speed() / 8));
  s.MaxTransferOut = FullScale(ini.ReadInt64(kMain, "MaxTransfer_Out", speed() / 8));
  s.UnitBps = ini.ReadBool(kMain, "UnitBps", true);
  s.Zoom = std::clamp(ini.ReadInteger(kMain, "Zoom", 0), 0, 4);
  s.ExcludedAdapters = ParseAdapterNames(ini.ReadString(kMain, "ExcludedAdapters", ""));
  return s;
}

void SaveSettings(const std::string& path, const TSettings& s) {
  TIniFile ini = TIniFile::OpenForUpdate(path);
  ini.WriteInteger(kMain, "Top", s.Top);
  ini.WriteInteger(kMain, "Left", s.Left);
  ini.WriteInteger(kMain, "Interval", EffectiveInterval(s.Interval));
  ini.WriteInteger(kMain, "Alpha", s.Alpha);
  ini.WriteBool(kMain, "FixPosition", s.FixPosition);
  ini.WriteBool(kMain, "StayOnTop", s.StayOnTop);
  ini.WriteInteger(kMain, "GraphType", s.GraphType);
  ini.WriteString(kMain, "SkinDirectory", s.SkinDirectory);
  ini.WriteInteger(kMain, "Adapter", s.Adapter);
  ini.WriteString(kMain, "AdapterName", s.AdapterName);
  ini.WriteInteger(kMain, "MaxTransfer_Total", s.MaxTransferTotal);
  ini.WriteInteger(kMain, "MaxTransfer_In", s.MaxTransferIn);
  ini.WriteInteger(kMain, "MaxTransfer_Out", s.MaxTransferOut);
  ini.WriteBool(kMain, "UnitBps", s.UnitBps);
  if (s.Zoom > 0) ini.WriteInteger(kMain, "Zoom", s.Zoom);
  // Emptied, the key stays (empty) so that no old list comes back.
  if (!s.ExcludedAdapters.empty() || ini.HasKey(kMain, "ExcludedAdapters"))
    ini.WriteString(kMain, "ExcludedAdapters", AdapterNamesText(s.ExcludedAdapters));
  ini.SaveAs(path);
}

EZDError SettingsUnreadableError(const std::string& path, TIniRead read) {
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
