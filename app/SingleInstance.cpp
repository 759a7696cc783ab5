#include "app/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "core/FileReplace.h"

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShownAnswer = QByteArrayLiteral("shown\n");

// The settings file as one name: links and "." / ".." resolved in the part
// of the path that exists, so that two spellings of one file share the lock,
// also before and after the first save makes its folder or a link's target.
QString CanonicalSettingsPath(const std::string& settingsPath) {
  const std::string file = FollowLinks(settingsPath);
  QString existing = QDir::cleanPath(
      QFileInfo(QFile::decodeName(QByteArray::fromStdString(file.empty() ? settingsPath : file)))
          .absoluteFilePath());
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
bool PeerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         credentials.uid == ::geteuid();
}

// The socket's address; false when the path does not fit one.
bool AddressOf(const QString& path, sockaddr_un& address) {
  const QByteArray bytes = QFile::encodeName(path);
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}

// Waits at most ms for events on fd; false on timeout or error.
bool WaitFor(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, std::max(ms, 0));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// A connection that asks something: one short line, then the talk ends.
class TShowRequest : public QObject {
 public:
  TShowRequest(int fd, TSingleInstance* instance, std::function<void()> onShow)
      : QObject(instance), FFd(fd), FOnShow(std::move(onShow)) {
    FNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TShowRequest::Read);
    // A peer that connects and says nothing is not kept waiting on.
    QTimer::singleShot(3000, this, &TShowRequest::End);
  }
  ~TShowRequest() override {
    delete FNotifier;
    ::close(FFd);
  }

 private:
  void Read() {
    char bytes[16];
    const ssize_t got = ::recv(FFd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got > 0) FRequest.append(bytes, got);
    if (got > 0 && FRequest.size() < kShowRequest.size()) return;
    if (FRequest.left(kShowRequest.size()) == kShowRequest) {
      FOnShow();
      [[maybe_unused]] const ssize_t sent =
          ::send(FFd, kShownAnswer.constData(), static_cast<std::size_t>(kShownAnswer.size()),
                 MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    End();
  }
  void End() {
    FNotifier->setEnabled(false);
    deleteLater();
  }

  int FFd;
  std::function<void()> FOnShow;
  QSocketNotifier* FNotifier = nullptr;
  QByteArray FRequest;
};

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
  if (FServerFd >= 0) {
    ::close(FServerFd);
    ::unlink(QFile::encodeName(FServerPath).constData());
    FServerFd = -1;
  }
  if (FLock->isLocked()) FLock->unlock();
}

TSingleInstance::TClaim TSingleInstance::Claim(int waitMs) {
  const QDeadlineTimer deadline(waitMs);
  for (;;) {
    if (FLock->tryLock(0)) return TClaim::First;
    // No lock can be had here at all (a runtime folder that cannot be
    // written): run unguarded rather than not at all.
    if (FLock->error() != QLockFile::LockFailedError) return TClaim::Unguarded;
    if (AskToShow(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000))))
      return TClaim::OtherShown;
    // The holder may still be starting up, before it listens.
    if (deadline.hasExpired()) return TClaim::OtherSilent;
    QThread::msleep(100);
  }
}

bool TSingleInstance::AskToShow(int waitMs) {
  sockaddr_un address;
  if (!AddressOf(FServerPath, address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const QDeadlineTimer deadline(waitMs);
  const auto remaining = [&] { return static_cast<int>(deadline.remainingTime()); };
  QByteArray answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      WaitFor(fd, POLLOUT, remaining()) &&
      ::send(fd, kShowRequest.constData(), static_cast<std::size_t>(kShowRequest.size()),
             MSG_NOSIGNAL) == kShowRequest.size()) {
    while (!answer.endsWith('\n') && answer.size() <= kShownAnswer.size() &&
           WaitFor(fd, POLLIN, remaining())) {
      char bytes[16];
      const ssize_t got = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got <= 0) break;
      answer.append(bytes, got);
    }
  }
  ::close(fd);
  return answer == kShownAnswer;
}

bool TSingleInstance::Listen() {
  if (FServer != nullptr) return true;
  sockaddr_un address;
  if (!AddressOf(FServerPath, address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // A socket left by a killed meter: the lock is ours now, so is the name.
  ::unlink(address.sun_path);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return false;
  }
  FServerFd = fd;
  FServer = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(FServer, &QSocketNotifier::activated, this, &TSingleInstance::Accept);
  return true;
}

void TSingleInstance::Accept() {
  int fd;
  while ((fd = ::accept4(FServerFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0)
    Serve(fd);
}

void TSingleInstance::Serve(int fd) {
  if (!PeerIsThisUser(fd)) {
    ::close(fd);
    return;
  }
  new TShowRequest(fd, this, [this] { emit ShowRequested(); });
}

int ClaimSettingsFile(TSingleInstance& instance, const std::string& settingsPath) {
  switch (instance.Claim()) {
    case TSingleInstance::TClaim::First:
      return -1;
    case TSingleInstance::TClaim::Unguarded:
      std::fprintf(stderr,
                   "Zindrel: cannot make the lock %s: a second meter of %s is not kept out\n",
                   QFile::encodeName(instance.LockPath()).constData(), settingsPath.c_str());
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
