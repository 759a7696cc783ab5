#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShownAnswer = QByteArrayLiteral("shown\n");

// The settings file as one name: links and "." / ".." resolved in the part
// of the path that exists, so that two spellings of one file share the lock,
// also before and after the first save makes its folder.
QString CanonicalSettingsPath(const std::string& settingsPath) {
  QString existing = QDir::cleanPath(
      QFileInfo(QFile::decodeName(QByteArray::fromStdString(settingsPath))).absoluteFilePath());
  QString rest;
  while (!existing.isEmpty()) {
    if (const QString canonical = QFileInfo(existing).canonicalFilePath(); !canonical.isEmpty())
      return QDir::cleanPath(canonical + rest);
    const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) break;
    rest = existing.mid(slash) + rest;
    existing.truncate(slash);
  }
  return QDir::cleanPath(QLatin1Char('/') + rest);
}

// The peer runs as this user: the runtime folder already keeps others out;
// this holds also where that folder is shared.
bool PeerIsThisUser(const QLocalSocket& socket) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  const int fd = static_cast<int>(socket.socketDescriptor());
  return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         credentials.uid == ::geteuid();
}

// $XDG_RUNTIME_DIR; where a session sets none (a plain ssh login, cron), a
// folder of the user's own under /tmp, checked to be that: a real folder,
// owned by this user, open to no one else.
QString RuntimeFolder() {
  const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
  if (xdg.startsWith('/')) return QFile::decodeName(xdg);
  const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/zindrel-runtime-" +
                         QByteArray::number(static_cast<qulonglong>(::geteuid()));
  ::mkdir(own.constData(), 0700);
  struct stat info {};
  if (::lstat(own.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
      (info.st_mode & 077) == 0)
    return QFile::decodeName(own);
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

}  // namespace

TSingleInstance::TSingleInstance(const std::string& settingsPath, QString runtimeDir,
                                 QObject* parent)
    : QObject(parent) {
  if (runtimeDir.isEmpty()) runtimeDir = RuntimeFolder();
  const QByteArray key = QCryptographicHash::hash(CanonicalSettingsPath(settingsPath).toUtf8(),
                                                  QCryptographicHash::Sha256)
                             .toHex()
                             .left(24);
  const QString base = runtimeDir + QStringLiteral("/zindrel-") + QString::fromLatin1(key);
  FLockPath = base + QStringLiteral(".lock");
  FServerPath = base + QStringLiteral(".socket");
  FLock = std::make_unique<QLockFile>(FLockPath);
  // The lock lasts as long as the meter runs; only a dead owner makes it stale.
  FLock->setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance() {
  Release();
}

void TSingleInstance::Release() {
  delete FServer;
  FServer = nullptr;
  if (FLock->isLocked()) FLock->unlock();
}

TSingleInstance::TClaim TSingleInstance::Claim(int waitMs) {
  const QDeadlineTimer deadline(waitMs);
  for (;;) {
    if (FLock->tryLock(0)) return TClaim::First;
    // No lock can be had here at all (a runtime folder that cannot be
    // written): run unguarded rather than not at all.
    if (FLock->error() != QLockFile::LockFailedError) return TClaim::First;
    if (AskToShow(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000))))
      return TClaim::OtherShown;
    // The holder may still be starting up, before it listens.
    if (deadline.hasExpired()) return TClaim::OtherSilent;
    QThread::msleep(100);
  }
}

bool TSingleInstance::AskToShow(int waitMs) {
  QLocalSocket socket;
  socket.connectToServer(FServerPath);
  if (!socket.waitForConnected(waitMs)) return false;
  socket.write(kShowRequest);
  if (!socket.waitForBytesWritten(waitMs)) return false;
  QByteArray answer;
  const QDeadlineTimer deadline(waitMs);
  while (!answer.endsWith('\n') && answer.size() <= kShownAnswer.size()) {
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
    answer += socket.readAll();
  }
  return answer == kShownAnswer;
}

bool TSingleInstance::Listen() {
  if (FServer != nullptr) return true;
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket left by a killed meter: the lock is ours now, so is the name.
  QLocalServer::removeServer(FServerPath);
  if (!FServer->listen(FServerPath)) return false;
  connect(FServer, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) Serve(socket);
  });
  return true;
}

void TSingleInstance::Serve(QLocalSocket* socket) {
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  if (!PeerIsThisUser(*socket)) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  const auto readRequest = [this, socket] {
    // A request is one short line; anything longer or else ends the talk.
    if (socket->bytesAvailable() < kShowRequest.size()) return;
    const QByteArray request = socket->read(kShowRequest.size());
    if (request == kShowRequest) {
      emit ShowRequested();
      socket->write(kShownAnswer);
      socket->flush();
    }
    socket->disconnectFromServer();
  };
  connect(socket, &QLocalSocket::readyRead, socket, readRequest);
  // A peer that connects and says nothing is not kept waiting on.
  QTimer::singleShot(3000, socket, [socket] { socket->abort(); });
  readRequest();
}

int ClaimSettingsFile(TSingleInstance& instance, const std::string& settingsPath) {
  switch (instance.Claim()) {
    case TSingleInstance::TClaim::First:
      return -1;
    case TSingleInstance::TClaim::OtherShown:
      std::fprintf(stderr, "zindrel: already running with %s; showing that meter\n",
                   settingsPath.c_str());
      return 0;
    case TSingleInstance::TClaim::OtherSilent:
      std::fprintf(stderr, "zindrel: another meter holds %s and does not answer\n",
                   settingsPath.c_str());
      return 1;
  }
  return -1;
}
