// SPDX-License-Identifier: MIT
#include "exacthelper/ExactServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// "/run/a.sock" gives "/run", while "/a.sock" gives "/" instead of an empty name.
std::string Folder(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // A path exactly as long as sun_path is refused too, since the copy below includes the NUL.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

TExactServer::~TExactServer() {
  for (const int fd : FClients) close(fd);
  // FListen is set back to -1 when bind fails, so only a socket file this object made is removed.
  if (FListen >= 0) {
    close(FListen);
    unlink(FPath.c_str());
  }
}

std::string TExactServer::Listen(const std::string& path) {
  if (path.empty()) return "XDG_RUNTIME_DIR is not set to the user's runtime folder";
  sockaddr_un address;
  if (!FillAddress(path, address)) return "the socket's path is too long: " + path;
  struct stat folder;
  const std::string dir = Folder(path);
  // lstat does not follow a link, so a link to a folder is refused. Any group or other bit fails
  // as well: 0700 passes, 0750 does not.
  if (lstat(dir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != getuid() ||
      (folder.st_mode & 077) != 0)
    return dir + " is not a folder of this user's that only this user may enter";
  struct stat existing;
  if (lstat(path.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode) || existing.st_uid != getuid())
      return path + " exists and is not this helper's socket";
    // A socket left by a helper that ended without removing it, or one
    // that still runs: only the former is replaced.
    const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    const bool live =
        probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0) close(probe);
    if (live) return "another helper already listens at " + path;
    // bind fails on a path that exists, so the old file has to go first.
    unlink(path.c_str());
  }
  FListen = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (FListen < 0) return std::string("cannot make a socket: ") + std::strerror(errno);
  // Made 0600 from the start: there is no moment when others may connect.
  const mode_t before = umask(0177);
  const int bound = bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // Kept at once, before the calls below can change errno.
  const int error = errno;
  // The umask belongs to the whole process, so it is put back whether or not bind worked.
  umask(before);
  if (bound != 0) {
    close(FListen);
    FListen = -1;
    return "cannot listen at " + path + ": " + std::strerror(error);
  }
  // Set before listen, so the destructor removes the file even if listen fails.
  FPath = path;
  if (listen(FListen, kMaxClients) != 0)
    return std::string("cannot listen: ") + std::strerror(errno);
  return {};
}

void TExactServer::Accept() {
  // Peers that went away while nothing was sent leave their places.
  std::erase_if(FClients, [](int fd) {
    // No events are asked for, because poll reports POLLHUP and POLLERR anyway; the timeout of 0
    // keeps it from waiting.
    pollfd p{fd, 0, 0};
    if (poll(&p, 1, 0) != 1 || (p.revents & (POLLHUP | POLLERR)) == 0) return false;
    close(fd);
    return true;
  });
  for (;;) {
    // The listening socket does not block, so this fails once no peer is waiting, and that ends
    // the loop.
    const int fd = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool ours = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
                      size == sizeof peer && peer.uid == getuid();
    // Peers beyond the limit are still accepted and closed, so they do not stay in the queue.
    if (!ours || static_cast<int>(FClients.size()) >= kMaxClients) {
      close(fd);
      continue;
    }
    // The helper only ever sends.
    shutdown(fd, SHUT_RD);
    FClients.push_back(fd);
  }
}

// 300 records go out as messages of 128, 128 and 44; an empty list sends nothing.
void TExactServer::Send(const std::vector<TExactRecord>& records) {
  std::vector<std::uint8_t> message;
  for (std::size_t at = 0; at < records.size(); at += kExactMaxRecords) {
    message.clear();
    const std::size_t end = std::min(records.size(), at + kExactMaxRecords);
    EncodeExactRecords({records.begin() + static_cast<std::ptrdiff_t>(at),
                        records.begin() + static_cast<std::ptrdiff_t>(end)},
                       message);
    // A full queue or a closed peer makes send fail, and MSG_NOSIGNAL keeps the latter from
    // raising SIGPIPE. The peer is then gone for the remaining messages too.
    std::erase_if(FClients, [&](int fd) {
      if (send(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
          static_cast<ssize_t>(message.size()))
        return false;
      close(fd);
      return true;
    });
  }
}
