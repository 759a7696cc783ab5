// SPDX-License-Identifier: MIT
#include "app/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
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

#include "core/Error.h"
#include "core/FileReplace.h"
#include "core/SettingsLocation.h"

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

// A real folder (no link), owned by this user, open to no one else.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat info {};
  return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR; where a session sets none (a plain ssh login, cron), or
// one that is not private, a folder of the user's own under /tmp. Where
// another user took that name first, a new one that nobody can take
// (mkdtemp); later starts find the socket through the lock file. made tells
// that the folder is this meter's to remove. Empty when none can be had.
QByteArray RuntimeFolder(bool& made) {
  made = false;
  const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
  if (xdg.startsWith('/') && IsPrivateFolder(xdg)) return xdg;
  const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/zindrel-runtime-" +
                         QByteArray::number(static_cast<qulonglong>(::geteuid()));
  ::mkdir(own.constData(), 0700);
  if (IsPrivateFolder(own)) return own;
  QByteArray fresh = own + "-XXXXXX";
  if (::mkdtemp(fresh.data()) == nullptr) return {};
  made = true;
  return fresh;
}

}  // namespace

TSingleInstance::TSingleInstance(const std::string& settingsPath, QString runtimeDir,
                                 QObject* parent)
    : QObject(parent), FRuntimeDir(std::move(runtimeDir)) {
  const QString settings = CanonicalSettingsPath(settingsPath);
  FLockPath = settings + QStringLiteral(".lock");
  FServerName =
      QStringLiteral("/zindrel-") +
      QString::fromLatin1(QCryptographicHash::hash(settings.toUtf8(), QCryptographicHash::Sha256)
                              .toHex()
                              .left(24)) +
      QStringLiteral(".socket");
  if (!FRuntimeDir.isEmpty()) FServerPath = FRuntimeDir + FServerName;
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
  if (FMadeRuntimeDir) {
    ::rmdir(QFile::encodeName(FRuntimeDir).constData());
    FMadeRuntimeDir = false;
  }
  if (FLockFd >= 0) {
    // Removed while still held: a start waiting on this file finds it gone
    // once it gets the lock, and takes a new one.
    ::unlink(QFile::encodeName(FLockPath).constData());
    ::close(FLockFd);
    FLockFd = -1;
  }
}

bool TSingleInstance::TryLock() {
  const QByteArray path = QFile::encodeName(FLockPath);
  for (;;) {
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      FLockFailed = true;
      return false;
    }
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      FLockFailed = errno != EWOULDBLOCK;
      ::close(fd);
      return false;
    }
    // The file may have been removed by the meter that held it last.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      [[maybe_unused]] const int emptied = ::ftruncate(fd, 0);
      FLockFd = fd;
      return true;
    }
    ::close(fd);
  }
}

QString TSingleInstance::HolderServerPath() const {
  QFile file(FLockPath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray line = file.read(4096);
  // Only a whole line: the holder may be writing it right now.
  if (!line.endsWith('\n')) return {};
  return QFile::decodeName(line.chopped(1));
}

TSingleInstance::TClaim TSingleInstance::Claim(int waitMs) {
  // The settings' folder, which the first save would make, is made now so
  // that the lock can sit in it; where it cannot be, the lock fails below.
  try {
    EnsureSettingsFolder(QFile::encodeName(FLockPath).toStdString());
  } catch (const EZDError&) {
  }
  const QDeadlineTimer deadline(waitMs);
  for (;;) {
    if (TryLock()) return TClaim::First;
    // No lock can be had here at all (a settings folder that cannot be
    // written): run unguarded rather than not at all.
    if (FLockFailed) return TClaim::Unguarded;
    const QString serverPath = HolderServerPath();
    if (!serverPath.isEmpty() &&
        AskToShow(serverPath, static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000))))
      return TClaim::OtherShown;
    // The holder may still be starting up, before it listens.
    if (deadline.hasExpired()) return TClaim::OtherSilent;
    QThread::msleep(100);
  }
}

bool TSingleInstance::AskToShow(const QString& serverPath, int waitMs) {
  sockaddr_un address;
  if (!AddressOf(serverPath, address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const QDeadlineTimer deadline(waitMs);
  const auto remaining = [&] { return static_cast<int>(deadline.remainingTime()); };
  QByteArray answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      PeerIsThisUser(fd) && WaitFor(fd, POLLOUT, remaining()) &&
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
  // Only the meter that serves needs a folder: a second start makes none.
  if (FServerPath.isEmpty()) {
    const QByteArray folder = RuntimeFolder(FMadeRuntimeDir);
    if (folder.isEmpty()) {
      std::fprintf(stderr,
                   "Zindrel: no private runtime folder can be had: a second start of these "
                   "settings cannot bring this meter forward\n");
      return false;
    }
    FRuntimeDir = QFile::decodeName(folder);
    FServerPath = FRuntimeDir + FServerName;
  }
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
  if (FLockFd >= 0) {
    const QByteArray line = QFile::encodeName(FServerPath) + '\n';
    [[maybe_unused]] const ssize_t written =
        ::pwrite(FLockFd, line.constData(), static_cast<std::size_t>(line.size()), 0);
  }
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
