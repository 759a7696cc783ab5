// SPDX-License-Identifier: MIT
#include "app/ZDApplication.h"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QSessionManager>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/CommandLine.h"
#include "app/ProgramEnd.h"
#include "app/SignalBridge.h"
#include "app/SingleInstance.h"
#include "app/Subcommands.h"
#include "app/ZDMain.h"
#include "netwatch/StatsLibrary.h"
#include "platform/Platform.h"
#include "ui/Translations.h"

TZDApplication::TZDApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// No box from here: a modal box would run a nested event loop inside event
// delivery, where Qt may be half way through changing a widget. Errors the
// user must see are shown by the handlers that catch them (the window's
// guards); what still gets this far is only logged.
bool TZDApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Zindrel: %s\n", ErrorText(e).toLocal8Bit().constData());
  } catch (...) {
    // Nothing says what state such an error left behind: end the event loop,
    // so the program ends as it does on Exit, settings written.
    std::fputs("Zindrel: an unknown error reached the event loop; ending\n", stderr);
    exit(EXIT_FAILURE);
  }
  return false;
}

QIcon ZindrelAppIcon() {
  // The sizes up to 64 pixels, all the tray and the window ever show, in one
  // ICO: the ICO plugin is loaded for the activity icons anyway, where a PNG
  // would have Qt load and ask every image plugin it has.
  const QString path = QStringLiteral(":/icons/zindrel.ico");
  QIcon icon;
  if (QFile::exists(path)) icon.addFile(path);
  return icon;
}

int RunZindrel(int argc, char** argv) {
  // Before any application object: the helpers load no widgets.
  if (const int code = RunSubcommand(argc, argv); code >= 0) return code;
  const QStringList arguments = ArgumentsOf(argc, argv);
  const TCommandLine commandLine = ParseCommandLine(arguments);
  if (commandLine.Action != TCommandLine::TAction::Run) {
    // Told in the language the meter would speak: a core application (no
    // display) holds the catalogues, and the line is made again in it.
    QCoreApplication core(argc, argv);
    const std::string settings = TAppPaths::ForRunningProgram(commandLine.ConfigFile).SettingsPath;
    UseLanguage(ChooseLanguage(QLocale::system().uiLanguages(), LanguageSetting(settings)));
    const int code = AnswerCommandLine(ParseCommandLine(arguments));
    ClearLanguage();
    return code;
  }
  const TAppPaths paths = TAppPaths::ForRunningProgram(commandLine.ConfigFile);
  TSingleInstance instance(paths.SettingsPath);
  if (const int code = ClaimSettingsFile(instance, paths.SettingsPath); code >= 0) return code;

  PreferX11Platform();
  // Whole scale factors only, so the skin's pixels stay crisp.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);

  StatsLibrary::Open();

  TNoSharedImages noSharedImages;
  TZDApplication app(argc, argv);
  noSharedImages.Release();
  TZDApplication::setApplicationName(QStringLiteral("Zindrel"));
  TZDApplication::setDesktopFileName(QStringLiteral("org.example.Zindrel"));
  TZDApplication::setWindowIcon(ZindrelAppIcon());
  // The meter lives on in the tray while its window is hidden.
  TZDApplication::setQuitOnLastWindowClosed(false);

  // Every way of ending goes through programEnd; the signals are caught
  // before the window exists, so one that comes during its start-up boxes
  // still ends the run.
  TSignalBridge signalBridge;
  TProgramEnd programEnd;
  QObject::connect(&signalBridge, &TSignalBridge::Signalled, &programEnd, &TProgramEnd::OnSignal);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &programEnd,
                   [&programEnd](QSessionManager&) { programEnd.OnCommitData(); });

  UseLanguage(ChooseLanguage(QLocale::system().uiLanguages(), LanguageSetting(paths.SettingsPath)));
  // Another start of the same settings file brings this meter (and any
  // dialog or box it shows) to the front.
  std::unique_ptr<TZDMainWindow> window;
  instance.Listen();
  const QMetaObject::Connection showRequests =
      QObject::connect(&instance, &TSingleInstance::ShowRequested, &app, [&] {
        if (window) window->BringToFront();
        if (QWidget* modal = TZDApplication::activeModalWidget()) modal->raise();
      });
  window = std::make_unique<TZDMainWindow>(paths);
  if (const std::string note = PlacementNote(TZDApplication::platformName()); !note.empty())
    std::fprintf(stderr, "%s\n", note.c_str());
  programEnd.Attach(window.get());

  int result = 0;
  if (!programEnd.Ending()) {
    window->show();
    result = TZDApplication::exec();
  }
  // Nothing may reach the window while it goes; it saves (once) as it goes
  // if no end saved before.
  programEnd.Detach();
  QObject::disconnect(showRequests);
  StatsLibrary::Close();
  window.reset();
  instance.Release();
  return result;
}
