#include "app/ZDApplication.h"

#include <QDir>
#include <QIcon>
#include <QSessionManager>
#include <cstdlib>
#include <exception>
#include <memory>

#include "app/CommandLine.h"
#include "app/MessageBox.h"
#include "app/SignalBridge.h"
#include "app/SingleInstance.h"
#include "app/ZDMain.h"
#include "ifmeter/ifmeter.h"

TZDApplication::TZDApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TZDApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ZDMessageBox::ShowError(nullptr, QString::fromUtf8(e.what()));
  }
  return false;
}

QIcon ZindrelAppIcon() {
  QIcon icon;
  const QDir icons(QStringLiteral(":/icons"));
  for (const QString& name : icons.entryList({QStringLiteral("*.png")}, QDir::Files))
    icon.addFile(icons.filePath(name));
  return icon;
}

void PreferX11Platform() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  if (set("WAYLAND_DISPLAY") && set("DISPLAY") && std::getenv("QT_QPA_PLATFORM") == nullptr)
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// The meter's window is tiny: a plain PutImage of the changed pixels costs
// less than a shared-memory segment, whose completion event wakes this
// process and its event thread on every frame. Qt reads the switch while it
// connects to the display; it is taken back afterwards, so that programs
// started from the meter do not inherit it.
class TNoSharedImages {
 public:
  TNoSharedImages() : FSet(std::getenv(kName) == nullptr) {
    if (FSet) ::setenv(kName, "1", 1);
  }
  void Release() {
    if (FSet) ::unsetenv(kName);
    FSet = false;
  }

 private:
  static constexpr const char* kName = "QT_XCB_NO_MITSHM";
  bool FSet;
};

int RunZindrel(int argc, char** argv) {
  const TCommandLine commandLine = ParseCommandLine(ArgumentsOf(argc, argv));
  if (const int code = AnswerCommandLine(commandLine); code >= 0) return code;
  const TAppPaths paths = TAppPaths::ForRunningProgram(commandLine.ConfigFile);
  TSingleInstance instance(paths.SettingsPath);
  if (const int code = ClaimSettingsFile(instance, paths.SettingsPath); code >= 0) return code;

  PreferX11Platform();
  // Whole scale factors only, so the skin's pixels stay crisp.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);

  Ifmeter_Initialize();
  Ifmeter_SetIndex(0);
  Ifmeter_Update();

  TNoSharedImages noSharedImages;
  TZDApplication app(argc, argv);
  noSharedImages.Release();
  TZDApplication::setApplicationName(QStringLiteral("Zindrel"));
  TZDApplication::setDesktopFileName(QStringLiteral("org.example.Zindrel"));
  TZDApplication::setWindowIcon(ZindrelAppIcon());
  // The meter lives on in the tray while its window is hidden.
  TZDApplication::setQuitOnLastWindowClosed(false);

  TSignalBridge signalBridge;
  std::unique_ptr<TZDMainWindow> window;
  bool ending = false;
  QObject::connect(&signalBridge, &TSignalBridge::Signalled, &app, [&] {
    if (ending) return;
    ending = true;
    if (window) window->EndBySignal();
    TZDApplication::quit();
  });

  // Another start of the same settings file brings this meter (and any
  // dialog or box it shows) to the front.
  instance.Listen();
  QObject::connect(&instance, &TSingleInstance::ShowRequested, &app, [&] {
    if (window) window->BringToFront();
    if (QWidget* modal = TZDApplication::activeModalWidget()) modal->raise();
  });
  window = std::make_unique<TZDMainWindow>(paths);
  QObject::connect(window.get(), &TZDMainWindow::Closed, &app, [&] {
    ending = true;
    TZDApplication::quit();
  });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, window.get(),
                   [&](QSessionManager&) { window->WMEndSession(); });

  int result = 0;
  if (!ending) {
    window->show();
    result = TZDApplication::exec();
  }
  Ifmeter_Finalize();
  window.reset();
  instance.Release();
  return result;
}
