// SPDX-License-Identifier: MIT
#include "core/OptionRules.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "core/Settings.h"

namespace OptionRules {

// Converts between stored settings and what the options dialog shows, through functions that keep
// no state. Values going back to the settings are clamped to their range, while the labels are cut
// from whole-number quotients and remainders, so they truncate. Only the full-scale box goes
// through floating point, and ScaleToBytes rounds it back to whole bytes. The assertion ties the
// two routes to a full scale together: 100,000,000 Kbps times 125 is 12,500,000,000, so
// KbpsToBytes and ScaleToBytes end at the same maximum. The product needs 64 bits.
static_assert(int64_t{kKbpsMax} * kBytesPerKbps == kMaxFullScale);

int AlphaPercent(int position) {
  const int p = std::clamp(position, kAlphaMin, kAlphaMax);
  // Adding half the divisor (127) rounds to the nearest percent: 200 gives 20127 / 255, which is
  // 78.
  return (p * 100 + kAlphaMax / 2) / kAlphaMax;
}

int IntervalToPosition(int32_t intervalMs) {
  // The division drops part steps, so 250 ms becomes position 2 and comes back as 200 ms.
  return std::clamp(intervalMs / 100, kIntervalPosMin, kIntervalPosMax);
}

int32_t PositionToInterval(int position) {
  return std::clamp(position, kIntervalPosMin, kIntervalPosMax) * 100;
}

std::string IntervalLabel(int32_t intervalMs, std::string_view decimalSeparator) {
  return IntervalSeconds(intervalMs, decimalSeparator) + " 秒";
}

std::string IntervalSeconds(int32_t intervalMs, std::string_view decimalSeparator) {
  // Exact decimal of ms / 1000, trailing zeros dropped: no floating point.
  const int64_t ms = intervalMs;
  // Negated in 64 bits, since the lowest int32_t has no positive counterpart in 32.
  const int64_t magnitude = ms < 0 ? -ms : ms;
  // The sign is written separately because the whole part can be 0: -50 ms reads "-0.05".
  std::string text = (ms < 0 ? "-" : "") + std::to_string(magnitude / 1000);
  int64_t fraction = magnitude % 1000;
  if (fraction != 0) {
    char digits[4];
    // Padding to three digits keeps the leading zeros: 1050 ms leaves 50, "050", then "05", so
    // "1.05".
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(fraction));
    std::string f(digits);
    while (!f.empty() && f.back() == '0') f.pop_back();
    text += decimalSeparator;
    text += f;
  }
  return text;
}

namespace {

// Bytes per second in one unit of the box.
double BytesPerUnit(TScaleUnit unit) {
  return (unit.Giga ? 1e9 : 1e6) / (unit.Bits ? 8.0 : 1.0);
}

}  // namespace

TScaleUnit FittingScaleUnit(int64_t bytesPerSecond, bool bits) {
  const int64_t giga = bits ? 125'000'000 : 1'000'000'000;
  return {bits, bytesPerSecond >= giga};
}

std::string ScaleUnitText(TScaleUnit unit) {
  if (unit.Bits) return unit.Giga ? "Gbps" : "Mbps";
  return unit.Giga ? "GB/s" : "MB/s";
}

double BytesToScale(int64_t bytesPerSecond, TScaleUnit unit) {
  return static_cast<double>(bytesPerSecond) / BytesPerUnit(unit);
}

int64_t ScaleToBytes(double value, TScaleUnit unit) {
  const double bytes = value * BytesPerUnit(unit);
  if (!(bytes >= static_cast<double>(kBytesPerKbps))) return kBytesPerKbps;  // NaN too
  // Capped before rounding, because llround has no defined result for infinity or a figure beyond
  // its range.
  if (bytes >= static_cast<double>(kMaxFullScale)) return kMaxFullScale;
  return std::llround(bytes);
}

double ScaleMaximum(TScaleUnit unit) {
  return BytesToScale(kMaxFullScale, unit);
}

int ClampGraphType(int32_t graphType) {
  return std::clamp(graphType, -1, 1);
}

int32_t BytesToKbps(int64_t bytesPerSecond) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(bytesPerSecond / kBytesPerKbps, kKbpsMin, kKbpsMax));
}

int64_t KbpsToBytes(int64_t kbps) {
  // Clamping before the multiplication keeps the product from overflowing for any input.
  return std::clamp<int64_t>(kbps, kKbpsMin, kKbpsMax) * kBytesPerKbps;
}

int32_t SpeedToKbps(int64_t speedBps) {
  return static_cast<int32_t>(std::clamp<int64_t>(speedBps / 1000, kKbpsMin, kKbpsMax));
}

std::string SpeedLabel(int64_t speedBps, bool bits, std::string_view decimalSeparator) {
  if (speedBps <= 0) return {};
  // In bytes a second, eight bits make one: the figure is kept in 1/8 bits.
  const int64_t amount = bits ? speedBps : speedBps / 8;
  const char* unit = bits ? "Kbps" : "KB/s";
  int64_t scale = 1000;
  if (amount >= 1'000'000'000) {
    unit = bits ? "Gbps" : "GB/s";
    scale = 1'000'000'000;
  } else if (amount >= 1'000'000) {
    unit = bits ? "Mbps" : "MB/s";
    scale = 1'000'000;
  }
  // Dividing by a hundredth of the unit avoids a multiplication: 100 Mbit/s in bytes is
  // 12,500,000, and 12,500,000 / 10,000 is 1250, shown as "12.5 MB/s".
  const int64_t hundredths = amount / (scale / 100);
  std::string text = std::to_string(hundredths / 100);
  if (const int64_t rest = hundredths % 100; rest != 0) {
    // The added 100 holds a leading zero in place: 5 becomes "105", then "05".
    std::string decimals = std::to_string(rest + 100).substr(1);
    if (decimals.back() == '0') decimals.pop_back();
    text += std::string(decimalSeparator) + decimals;
  }
  return text + " " + unit;
}

std::string WifiRateLabel(int64_t bitrateBps, std::string_view decimalSeparator) {
  if (bitrateBps <= 0) return {};
  const int64_t tenths = bitrateBps / 100'000;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    text += decimalSeparator;
    text += static_cast<char>('0' + tenths % 10);
  }
  return text + " Mbps";
}

std::string MtuLabel(int32_t mtu) {
  return std::to_string(mtu);
}

std::string MacLabel(const uint8_t* address) {
  static const uint8_t kNone[6] = {};
  const uint8_t* a = address ? address : kNone;
  // Six pairs of digits, five colons and the terminating zero.
  char text[18];
  std::snprintf(text, sizeof text, "%2.2X:%2.2X:%2.2X:%2.2X:%2.2X:%2.2X", a[0], a[1], a[2], a[3],
                a[4], a[5]);
  return text;
}

bool UnitBpsFromIndex(int index) {
  return index != 1;
}

int UnitIndex(bool unitBps) {
  return unitBps ? 0 : 1;
}

}  // namespace OptionRules
