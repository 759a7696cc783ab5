// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The ten settings that travel between the main window and the options
// dialog. Strings are UTF-8 (folder names as the file system spells them).
struct TOptionInformation {
  uint8_t Alpha = 255;
  int32_t Interval = 1000;
  int32_t GraphType = 0;
  std::string SkinRoot = "skin";
  std::string SkinDirectory;
  int32_t Adapter = 0;
  int64_t MaxTransfer_Total = 0;  // bytes per second
  int64_t MaxTransfer_In = 0;
  int64_t MaxTransfer_Out = 0;
  bool UnitBps = false;
  // The interface chosen by name (empty: by Adapter, 0 following the
  // default route); full-scale values of 0 are automatic.
  std::string AdapterName;
  // The zoom in effect, 1 to 4 (an addition to the ten).
  int32_t Zoom = 1;
  // The automatic full scales in use now, bytes per second (0: not known):
  // what an automatic value's box shows, and where it starts when the
  // value is made manual. Only read by the dialog.
  int64_t AutoScale_Total = 0;
  int64_t AutoScale_In = 0;
  int64_t AutoScale_Out = 0;
  // The interfaces left out of "all physical interfaces" (AdapterName
  // kAllPhysicalName), by name; edited by the dialog.
  std::vector<std::string> ExcludedAdapters = {};
  // The physical interfaces there are now, by name, for the dialog to offer
  // (it does not classify links itself). Only read by the dialog.
  std::vector<std::string> PhysicalAdapters = {};
  // How the router is read now ("SNMP 192.168.1.1, eth0 (default route)"),
  // for the dialog to show; empty before its first answer. Only read.
  std::string RouterDescription = {};

  bool operator==(const TOptionInformation&) const = default;
};

// The value rules of the options dialog; the widgets only show their results.
namespace OptionRules {

// Opacity trackbar: 0..255, shown raw.
constexpr int kAlphaMin = 0;
constexpr int kAlphaMax = 255;
// Interval trackbar: positions of 100 ms each.
constexpr int kIntervalPosMin = 1;
constexpr int kIntervalPosMax = 100;
// Full-scale spin edits, in Kbps: up to 100 Gbit/s (kMaxFullScale).
constexpr int32_t kKbpsMin = 1;
constexpr int32_t kKbpsMax = 100'000'000;
constexpr int32_t kBytesPerKbps = 125;

// A full scale's box shows it in the unit that fits: mega or giga, in bits
// (Mbps, Gbps) or in bytes (MB/s, GB/s) as the meter shows rates, with three
// decimals (1 Kbps, 1 Mbps, 1 KB/s or 1 MB/s). The stored value stays bytes
// per second.
struct TScaleUnit {
  bool Bits = true;
  bool Giga = false;
  bool operator==(const TScaleUnit&) const = default;
};
inline constexpr int kScaleDecimals = 3;
// Giga from 1 Gbit/s in bits, from 1 GB/s in bytes; mega below.
TScaleUnit FittingScaleUnit(int64_t bytesPerSecond, bool bits);
std::string ScaleUnitText(TScaleUnit unit);
double BytesToScale(int64_t bytesPerSecond, TScaleUnit unit);
// The box's figure as bytes per second, rounded, within 125 (1 Kbps) and
// kMaxFullScale (100 Gbit/s).
int64_t ScaleToBytes(double value, TScaleUnit unit);
// The box's bounds in unit: 0.001 up to 100 Gbit/s.
double ScaleMaximum(TScaleUnit unit);

// The opacity of a track bar position (0 to 255) in whole percent, rounded,
// the unit of the scale below it: 200 is 78 %.
int AlphaPercent(int position);

// Interval in ms to the trackbar position: div 100, clamped to 1..100.
int IntervalToPosition(int32_t intervalMs);
int32_t PositionToInterval(int position);
// Milliseconds as seconds in their shortest form plus " 秒": "0.1 秒", "10 秒".
std::string IntervalLabel(int32_t intervalMs, std::string_view decimalSeparator = ".");
// The number alone: "0.1", "10".
std::string IntervalSeconds(int32_t intervalMs, std::string_view decimalSeparator = ".");

// The radio group's index: below -1 none (-1), above 1 the last item.
int ClampGraphType(int32_t graphType);

// Stored bytes per second to the Kbps a spin edit shows (div 125, clamped).
int32_t BytesToKbps(int64_t bytesPerSecond);
// A spin edit's Kbps to bytes per second. A value outside the spin edit's
// range counts as its nearest bound.
int64_t KbpsToBytes(int64_t kbps);

// Link speed (bits per second, Ifmeter_GetSpeed64) as the Kbps proposed for
// every full-scale value.
int32_t SpeedToKbps(int64_t speedBps);
// The link speed in the meter's unit, in the unit that fits (1000-based):
// "10 Gbps", "100 Mbps", "1.25 GB/s", "12.5 MB/s", "500 Kbps"; at most two
// decimals, truncated, zeros dropped; empty where the speed is unknown (0 or below),
// for the dialog to say so in its language.
std::string SpeedLabel(int64_t speedBps, bool bits = true, std::string_view decimalSeparator = ".");
// A Wi-Fi bitrate in Mbit/s to the tenth the kernel counts in, trailing
// zero dropped: "866.7 Mbps", "54 Mbps"; empty for none (0 or below).
std::string WifiRateLabel(int64_t bitrateBps, std::string_view decimalSeparator = ".");
std::string MtuLabel(int32_t mtu);
// Six bytes as "0A:1B:2C:3D:4E:5F"; a missing address reads as zeros.
std::string MacLabel(const uint8_t* address);

// Display unit radio group: index 0 "bps", 1 "B/s"; no selection counts as bps.
bool UnitBpsFromIndex(int index);
int UnitIndex(bool unitBps);

}  // namespace OptionRules
