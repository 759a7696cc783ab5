// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A byte count in decimal units, as the meter counts (kilo = 1000), with
// three significant digits: "999 B", "1.23 kB", "45.6 MB", "456 GB",
// "1.00 TB"; beyond that in TB ("12345 TB"). Negative counts read as 0.
std::string FormatBytes(std::int64_t bytes);

// A byte count as a user types one: a number in plain digits, with at most
// one decimal point, and a decimal unit (B, kB, MB, GB, TB; k = 1000, any
// case, a blank before it allowed): "50GB", "500 MB", "1.5TB". nullopt for
// anything else: no unit, binary units ("GiB"), a fraction of a byte, or
// more than INT64_MAX bytes.
std::optional<std::int64_t> ParseBytes(const std::string& text);
