// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/IniFile.h"
#include "core/OptionRules.h"

// The user's settings: section Main of the INI file beside the executable.
// One table in Settings.cpp lists every key with its member, its default and
// the rule that clamps it; loading, saving and the options dialog's round
// trip all go through it.
//
// Reading follows the Windows profile rules: a missing file, key or a value
// that is not a number gives the key's default; strings are cut to 2047
// bytes (at a character boundary, so a UTF-8 sequence is never split);
// booleans are integers, true when not 0; Alpha and GraphType keep the low 8
// bits of the number read.
//
// Two values are made safe where the file's would break the meter:
// - an Interval below 100 ms (0 and negatives included) runs at 100 ms, and
//   the struct holds, and the file gets back, that value in effect;
// - an Adapter beyond the library's list is kept as it is (the library then
//   reports zeros for it);
// - a full scale (MaxTransfer_*, bytes per second) of 0 or below means
//   automatic: it reads as 0 and follows the traffic shown
//   (measure/AutoFullScale.h). An unknown link speed gives the default 0,
//   automatic too. Values past 32 bits are read and written whole, and
//   anything above kMaxFullScale (100 Gbit/s), the link speed's default
//   too, reads as kMaxFullScale.
//
// AdapterName, when not empty, names the interface to watch wherever the
// list has it, and Adapter is only kept for older readers; an empty name
// leaves the choice to Adapter (0: the interface of the default route).
// ":physical" (kAllPhysicalName) watches all physical interfaces at once;
// any other name starting with ':' is a newer version's choice, followed
// here as the default route and written back as it was.
//
// ExcludedAdapters: the interfaces left out of "all physical", by name,
// separated by blanks (the kernel refuses blanks in a name). Words that no
// interface can be called are dropped, each name is kept once; the key is
// written when there is a name, or when the file had it.
//
// Writing keeps the file's other sections, keys, comments and order, appends
// missing keys, and replaces the file atomically: a failed write throws
// EZDError naming the file and leaves the old file as it was.
// Section Router: how the home router's counters are asked for, when
// AdapterName is ":router". Only read: the meter never writes the section,
// so the community stays as the user wrote it and goes nowhere else.
struct TRouterSettings {
  enum class TProtocol { Upnp, Snmp };
  TProtocol Protocol = TProtocol::Upnp;  // "upnp" or "snmp"; anything else reads as upnp
  std::string Address;                   // host name or address; empty: the default gateway
  std::string Community = "public";      // SNMP v2c; a secret, never shown
  std::int32_t Port = 161;               // SNMP; outside 1..65535 reads as 161
  std::string WanInterface;              // SNMP: ifName or ifIndex; empty: chosen

  bool operator==(const TRouterSettings&) const = default;
};

TRouterSettings ReadRouterSettings(const TIniFile& ini);

struct TSettings {
  std::int32_t Top = 0;
  std::int32_t Left = 0;
  std::int32_t Interval = 1000;  // milliseconds
  std::uint8_t Alpha = 200;
  bool FixPosition = false;
  bool StayOnTop = false;
  std::uint8_t GraphType = 0;  // 0 normal, 1 flame
  std::string SkinDirectory = "default";
  std::int32_t Adapter = 0;
  std::int64_t MaxTransferTotal = 0;  // bytes per second, 0 automatic
  std::int64_t MaxTransferIn = 0;
  std::int64_t MaxTransferOut = 0;
  bool UnitBps = true;
  std::string AdapterName;  // written after Adapter
  // Screen pixels per skin pixel, 1 to 4; 0 follows the screen (the key is
  // then left out when writing). Above 4 reads as 4, below 1 as 0.
  std::int32_t Zoom = 0;
  std::vector<std::string> ExcludedAdapters = {};
  TRouterSettings Router = {};

  bool operator==(const TSettings&) const = default;
};

inline constexpr std::int32_t kMinInterval = 100;
// The largest full scale, bytes per second: 100 Gbit/s.
inline constexpr std::int64_t kMaxFullScale = 12'500'000'000;

// The sampling period the timer actually runs at.
std::int32_t EffectiveInterval(std::int32_t interval);

// Reads the settings at path. speedOf gives the link speed (bits per second)
// of the interface the settings read so far choose (Adapter, AdapterName);
// it is asked before each of the three full-scale reads, whose default is
// that speed div 8. read (when given)
// tells an absent file (defaults, to be created at the first save) from one
// that is there but could not be read (defaults too, but a run that started
// so must never write the file back, or the user's values would be lost).
TSettings LoadSettings(const std::string& path,
                       const std::function<std::int64_t(const TSettings&)>& speedOf,
                       TIniRead* read = nullptr);

// Whether AdapterName chooses all physical interfaces.
bool IsAllPhysical(const std::string& adapterName);
// Whether AdapterName chooses the home router.
bool IsRouter(const std::string& adapterName);
// Whether AdapterName names no interface (it starts with ':', which the
// kernel refuses in a name): all physical, or a newer version's choice.
bool IsReservedAdapterName(const std::string& adapterName);
// Whether a reserved name is one this version knows (kKnownReservedNames).
bool IsKnownReservedName(const std::string& adapterName);

// The interface names of a blank-separated list, in order, each once;
// words that cannot be an interface's name (empty, longer than 15 bytes,
// "." or "..", holding '/' or ':') are dropped.
std::vector<std::string> ParseAdapterNames(std::string_view text);
// The names joined by single spaces.
std::string AdapterNamesText(const std::vector<std::string>& names);

// Whether a run whose settings read as read may write them back.
inline bool MayWriteBack(TIniRead read) {
  return read == TIniRead::Read || read == TIniRead::Absent;
}
// What the user is told, once, when the settings file could not be read.
std::string SettingsUnreadableMessage(const std::string& path, TIniRead read);
// Whether the settings file's folder, a link on the way to it, or the file
// belongs to another user (not root): such a file is neither read nor written.
bool IsForeignSettingsPath(const std::string& path);
EZDError SettingsUnreadableError(const std::string& path, TIniRead read);

// Writes the keys (the thirteen, and AdapterName) to section Main of the file at path,
// and Zoom when it is set. Numbers are written as their clamps make them.
void SaveSettings(const std::string& path, const TSettings& settings);

// The settings the options dialog edits, into info (the rest of info, the
// zoom in effect and the automatic scales, is left as it is).
void SettingsToOptions(const TSettings& settings, TOptionInformation& info);
// What the dialog handed back, clamped as a value read from the file is.
void OptionsToSettings(const TOptionInformation& info, TSettings& settings);

// The folder of the running executable, links resolved, without a trailing
// separator ("/" stays "/").
std::string GetExeDir();
// The folder part of an executable's path: "/opt/z/Zindrel" gives "/opt/z".
std::string ExeDirOf(const std::string& exePath);
// The path less the extension of its file name. Only a dot in the file name
// counts, and not one that starts it (".zindrel" has no extension); without
// an extension the path is returned whole.
std::string StripExtension(const std::string& path);
// The settings file of an executable: StripExtension(exePath) + ".ini".
std::string SettingsPathFor(const std::string& exePath);
