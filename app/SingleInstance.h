// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <string>

class QSocketNotifier;

// One meter per settings file. The first start holds an flock on a lock file
// beside the settings file ("NAME.ini.lock", after links and ".." are
// resolved), so every start of that file meets it whatever its environment.
// The meter listens on a local socket in the user's runtime folder and writes
// that socket's path into the lock file; a later start finds the lock taken,
// reads where to ask, asks the running meter to show itself and ends. The
// running meter answers only peers of its own user.
//
// The kernel lets go of the lock when its process ends, however it ends: a
// meter killed outright never blocks the next start.
class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class TClaim {
    First,        // this is the meter for the file
    Unguarded,    // no lock can be had at all: the meter runs without one
    OtherShown,   // a running meter was asked to show itself
    OtherSilent,  // a meter holds the lock but did not answer in time
  };

  // runtimeDir: where the socket lives; empty: the user's runtime folder
  // ($XDG_RUNTIME_DIR, else a folder of the user's own under /tmp; where
  // another user squats that name, a new one made for this run).
  explicit TSingleInstance(const std::string& settingsPath, QString runtimeDir = {},
                           QObject* parent = nullptr);
  ~TSingleInstance() override;

  // Takes the lock, or asks the holder to show itself; waits at most
  // waitMs for a holder that is still starting up to answer.
  TClaim Claim(int waitMs = 5000);
  // Serves show requests (after Claim gave First) and writes the socket's
  // path into the lock file; false when the socket could not be made (the
  // meter runs on, only unreachable for later starts).
  bool Listen();

  // Stops serving and gives the lock up (after the settings were written).
  void Release();

  const QString& LockPath() const { return FLockPath; }
  const QString& ServerPath() const { return FServerPath; }

 signals:
  // Another start of the same settings file asked this meter to show itself.
  void ShowRequested();

 private:
  // Takes the lock; sets FLockFailed where no lock can be had at all.
  bool TryLock();
  // The socket the holder wrote into the lock file ("" while it wrote none).
  QString HolderServerPath() const;
  bool AskToShow(const QString& serverPath, int waitMs);
  void Accept();
  void Serve(int fd);

  QString FLockPath;
  QString FRuntimeDir;  // given, or chosen when first listening
  QString FServerName;  // "/zindrel-<hash of the settings path>.socket"
  QString FServerPath;  // "" until the folder is known
  bool FMadeRuntimeDir = false;
  // The open lock file while this meter holds the lock, else -1.
  int FLockFd = -1;
  bool FLockFailed = false;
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
