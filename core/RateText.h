// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

// A rate for people to read, in the meter's unit style: bits per second
// ("12.34 Mbps") or bytes per second ("1.54 MB/s"), in kilo, mega or giga
// (1000-based) with two decimals, truncated as the meter's digits are. The
// unit is the largest whose value is at least 1: "999.99 Kbps", "1.00 Mbps".
// A negative rate reads as 0.
//
// A pinned unit keeps its prefix for every rate: "0.00 Mbps",
// "100000.00 Mbps", truncated the same way.
enum class TRateUnit { Auto, Kilo, Mega, Giga };
std::string RateText(std::int64_t bytesPerSecond, bool unitBps, TRateUnit unit = TRateUnit::Auto);
