// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <string>

// What `zindrel --record [--config FILE] [--wait]` asks for.
struct TRecordCommandLine {
  enum class TAction { Run, Help, Error };
  TAction Action = TAction::Run;
  // --wait: while another Zindrel records, wait and take over when it ends.
  bool Wait = false;
  // --config FILE in the file system's bytes (empty: not given); also for
  // Help and Error, whose language its Language= decides.
  std::string ConfigFile;
  QString Text;  // Help's text, or Error's one line
};

// arguments[0] is the program. The texts speak the language installed.
TRecordCommandLine ParseRecordCommandLine(const QStringList& arguments);
