// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <string>

// What the command line asks for. Decided before anything opens a display,
// so --help, --version and a bad option work without one.
struct TCommandLine {
  enum class TAction { Run, Help, Version, Error };
  TAction Action = TAction::Run;
  // --config FILE as given, in the file system's bytes (empty: not given);
  // also for Help, Version and Error when it names a file.
  std::string ConfigFile;
  // What Help, Version and Error print: the help text, "Zindrel 1.0.4.0",
  // or one line naming what was wrong.
  QString Text;
};

// arguments[0] is the program. The texts speak the language installed (see
// ui/Translations.h), the sources' Japanese when none is. Qt's own options (-platform, -display,
// -session and the like) are accepted and left to the application object.
TCommandLine ParseCommandLine(const QStringList& arguments);

// Prints Help and Version to stdout, Error to stderr; the exit code: 0, or 2
// for a bad command line; -1 for Run (nothing printed).
int AnswerCommandLine(const TCommandLine& commandLine);

QStringList ArgumentsOf(int argc, char** argv);

inline constexpr int kExitUsage = 2;
