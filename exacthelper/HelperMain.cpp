// SPDX-License-Identifier: MIT
// zindrel-exact: hears from the kernel of each TCP socket it destroys and
// tells the user's meter the socket's final counters, so what a connection
// moved in its last moments stays with its program. Started by the user;
// its file holds CAP_NET_ADMIN, which it keeps only until it joined the
// kernel's destroy groups.
#include <linux/netlink.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "exacthelper/DestroyEvents.h"
#include "exacthelper/ExactServer.h"
#include "exacthelper/Privileges.h"

namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "zindrel-exact: %s\n", why.c_str());
  return 1;
}

std::string SelfPath(const char* argv0) {
  char path[4096];
  const ssize_t size = readlink("/proc/self/exe", path, sizeof path - 1);
  if (size <= 0) return argv0;
  return std::string(path, static_cast<std::size_t>(size));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = SelfPath(argc > 0 ? argv[0] : "zindrel-exact");
  if (argc > 1)
    return Fail("takes no arguments; it listens at $XDG_RUNTIME_DIR/zindrel-exact.sock");
  if (const std::string why = CheckPrivileges(self); !why.empty()) return Fail(why);
  if (!KeepOnlyNetAdmin()) return Fail("cannot drop the capabilities it does not need");

  const int diag = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diag < 0) return Fail(std::string("no sock_diag socket: ") + std::strerror(errno));
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = DestroyGroups();
  if (bind(diag, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    return Fail(std::string("the kernel refused its destroy events: ") + std::strerror(errno));
  if (!DropAllCapabilities()) return Fail("cannot drop CAP_NET_ADMIN once it is no longer needed");
  // Room for a burst of closing connections between two wake-ups.
  const int room = 4 << 20;
  setsockopt(diag, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int stop = signalfd(-1, &signals, SFD_CLOEXEC);
  if (stop < 0) return Fail("no signalfd");

  TExactServer server;
  if (const std::string why = server.Listen(ExactSocketPath()); !why.empty()) return Fail(why);
  std::printf("listening\n");
  std::fflush(stdout);

  std::vector<char> buffer(64 * 1024);
  std::vector<TExactRecord> records;
  for (;;) {
    pollfd fds[3] = {{diag, POLLIN, 0}, {server.Fd(), POLLIN, 0}, {stop, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return Fail("poll failed");
    }
    if (fds[2].revents != 0) return 0;
    if (fds[1].revents != 0) server.Accept();
    if (fds[0].revents == 0) continue;
    records.clear();
    for (;;) {
      const ssize_t size = recv(diag, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (size < 0) {
        // ENOBUFS: the kernel dropped events; those sockets stay in Other.
        if (errno == ENOBUFS || errno == EINTR) continue;
        break;
      }
      ParseDestroyDatagram(buffer.data(), static_cast<std::size_t>(size), records);
    }
    if (!records.empty()) server.Send(records);
  }
}
