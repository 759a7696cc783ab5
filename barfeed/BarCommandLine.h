// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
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
  QString Text;  // Help's text, or Error's one line
};

// The interval's bounds, milliseconds.
inline constexpr std::int32_t kBarMinInterval = 100;
inline constexpr std::int32_t kBarMaxInterval = 3'600'000;

// arguments[0] is the program. The texts speak the language installed.
// raw: the same arguments as the kernel gave them (argv), where an
// interface's name is taken from: Qt's decoding turns bytes that are not
// UTF-8 into U+FFFD. Empty: the name comes from arguments.
TBarCommandLine ParseBarCommandLine(const QStringList& arguments,
                                    const std::vector<std::string>& raw = {});

// The last value of --interface in argv (either spelling, "=" or the next
// argument), skipping the values of the other options that take one.
std::optional<std::string> RawInterfaceValue(const std::vector<std::string>& raw);
