// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "barfeed/BarFormat.h"

// What `zindrel --bar FORMAT [options]` asks for.
struct TBarCommandLine {
  enum class TAction { Run, Help, Error };
  TAction Action = TAction::Run;
  TBarFormat Format = TBarFormat::Plain;
  std::string Interface;                 // --interface NAME; empty: the settings' choice
  std::optional<std::int32_t> Interval;  // --interval MS; none: the settings'
  std::optional<bool> Bits;              // --bits / --bytes; none: the settings'
  TRateUnit Unit = TRateUnit::Auto;      // --unit UNIT
  bool Once = false;
  std::string Template;  // --format TEMPLATE (UTF-8); empty: the usual text
  // --config FILE in the file system's bytes (empty: not given); also for
  // Help and Error, whose language its Language= decides.
  std::string ConfigFile;
  std::string Text;  // Help's text, or Error's one line (UTF-8)
};

// The interval's bounds, milliseconds.
inline constexpr std::int32_t kBarMinInterval = 100;
inline constexpr std::int32_t kBarMaxInterval = 3'600'000;

// arguments: argv as the kernel gave it, arguments[0] the program; names
// and paths are kept as bytes. Options are words of one or two dashes
// ("-once", "--once"), their values the next word or after "=" ("--bar
// waybar", "--bar=waybar"); the next word is a value even when it starts
// with a dash, so "--bar --help" asks for this help. "--" ends the options.
// The texts speak the language in use (i18n/Texts.h).
TBarCommandLine ParseBarCommandLine(const std::vector<std::string>& arguments);
