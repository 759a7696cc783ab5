#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

class QSocketNotifier;

// One meter per settings file. The first start holds a lock file named after
// the settings file and listens on a local socket of the same name; a later
// start finds the lock taken, asks the running meter to show itself and
// ends. Both live in the user's runtime folder, which only the user can
// enter; the running meter also answers only peers of its own user.
//
// A meter killed outright leaves its lock file behind: the lock names a
// process that no longer runs, so the next start takes it over.
class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class TClaim {
    First,        // this is the meter for the file
    Unguarded,    // no lock can be had at all: the meter runs without one
    OtherShown,   // a running meter was asked to show itself
    OtherSilent,  // a meter holds the lock but did not answer in time
  };

  // runtimeDir: where the lock and the socket live; empty: the user's
  // runtime folder ($XDG_RUNTIME_DIR).
  explicit TSingleInstance(const std::string& settingsPath, QString runtimeDir = {},
                           QObject* parent = nullptr);
  ~TSingleInstance() override;

  // Takes the lock, or asks the holder to show itself; waits at most
  // waitMs for a holder that is still starting up to answer.
  TClaim Claim(int waitMs = 5000);
  // Serves show requests (after Claim gave First); false when the socket
  // could not be made (the meter runs on, only unreachable for later starts).
  bool Listen();

  // Stops serving and gives the lock up (after the settings were written).
  void Release();

  const QString& LockPath() const { return FLockPath; }
  const QString& ServerPath() const { return FServerPath; }

 signals:
  // Another start of the same settings file asked this meter to show itself.
  void ShowRequested();

 private:
  bool AskToShow(int waitMs);
  void Accept();
  void Serve(int fd);

  QString FLockPath;
  QString FServerPath;
  std::unique_ptr<QLockFile> FLock;
  // The listening socket (a plain Unix stream socket: the meter needs no
  // more network library than this).
  int FServerFd = -1;
  QSocketNotifier* FServer = nullptr;
};

// The start of the program: claims the settings file. Returns -1 to go on
// (after a line on stderr where no lock can be had); otherwise the exit
// code, after one line on stderr: 0 when the meter already running was
// shown, 1 when it holds the file but does not answer.
int ClaimSettingsFile(TSingleInstance& instance, const std::string& settingsPath);
