// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The text of a small file (a sysfs attribute, /proc/self/status): at most
// limit bytes, read with one open and as few reads as it takes. Nothing when
// it cannot be opened or read. No streams: a program that reads no other
// file this way carries no locale machinery for it.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit = 16384);
