// SPDX-License-Identifier: MIT
#include "app/Subcommands.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/AppPaths.h"
#include "ui/Translations.h"

namespace {

// Finds the first argument that names a helper program and turns this process into that program,
// arguments passed on. RunSubcommand takes the name from SubcommandProgram, which tries each
// argument against kSubcommands through IsOption. Only when the exec fails does control come back,
// to tell the reason in the user's language.
struct TSubcommand {
  const char* Option;   // without dashes
  const char* Program;  // beside the meter
};

constexpr TSubcommand kSubcommands[] = {
    {"bar", "zindrel-bar"},
    {"totals", "zindrel-totals"},
    // Sets an allowance: the totals' program holds the history's rules.
    {"allowance", "zindrel-totals"},
    {"record", "zindrel-record"},
};

QString Tr(const char* text) {
  return QCoreApplication::translate("Subcommands", text);
}

bool IsOption(const char* argument, const char* name) {
  for (const char* dashes : {"--", "-"}) {
    const std::size_t d = std::strlen(dashes);
    const std::size_t n = std::strlen(name);
    // The character after the name must end it: "--bar=X" has '=' at index 5 and matches, "--bars"
    // has 's' there and does not. It is read only once everything before it matched, so never past
    // the terminator.
    if (std::strncmp(argument, dashes, d) == 0 && std::strncmp(argument + d, name, n) == 0 &&
        (argument[d + n] == '\0' || argument[d + n] == '='))
      return true;
  }
  return false;
}

}  // namespace

const char* SubcommandProgram(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    for (const TSubcommand& s : kSubcommands)
      if (IsOption(argv[i], s.Option)) return s.Program;
  }
  return nullptr;
}

int RunSubcommand(int argc, char** argv) {
  const char* program = SubcommandProgram(argc, argv);
  if (program == nullptr) return -1;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
  const std::string path = (error ? std::filesystem::path(".") : self.parent_path()) / program;
  char* const typed = argv[0];
  // The helper sees its own path as argv[0]; the pointer is into path, which must outlive the
  // exec.
  argv[0] = const_cast<char*>(path.c_str());
  ::execv(path.c_str(), argv);
  // Reached only when execv failed; errno is kept before later calls can overwrite it.
  const int why = errno;
  argv[0] = typed;
  // Told in the meter's language, which takes a core application (no display).
  QCoreApplication core(argc, argv);
  UseLanguage(ChooseLanguage(QLocale::system().uiLanguages(),
                             LanguageSetting(TAppPaths::ForRunningProgram().SettingsPath)));
  const QString line =
      Tr(QT_TRANSLATE_NOOP("Subcommands", "%1 を起動できません: %2"))
          .arg(QString::fromLocal8Bit(path.c_str()), QString::fromLocal8Bit(std::strerror(why)));
  std::fprintf(stderr, "zindrel: %s\n", line.toLocal8Bit().constData());
  ClearLanguage();
  return kExitSubcommandMissing;
}
