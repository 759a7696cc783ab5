// SPDX-License-Identifier: MIT
#include "apptraffic/ExactFeed.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

// Receives the helper's records over a local packet socket without ever blocking the caller. Drain
// connects when there is no connection, checks who is at the other end, then reads until the queue
// is empty. Close leaves FFd at -1, which is what makes a later Drain connect again.
TExactFeed::TExactFeed(std::string path) : FPath(std::move(path)) {}

TExactFeed::~TExactFeed() {
  Close();
}

void TExactFeed::Close() {
  if (FFd >= 0) close(FFd);
  FFd = -1;
}

void TExactFeed::Drain(std::int64_t nowMs, std::vector<TExactRecord>& records) {
  if (FFd < 0) {
    // FTried lets the first attempt through whatever the clock says; after one at 5000, the next
    // waits until 6000.
    if (FPath.empty() || (FTried && nowMs - FLastTryMs < 1000)) return;
    FTried = true;
    FLastTryMs = nowMs;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero.
    if (FPath.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, FPath.c_str(), FPath.size() + 1);
    FFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (FFd < 0) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockopt(FFd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
        peer.uid != getuid()) {
      Close();
      return;
    }
    // The meter only ever reads.
    shutdown(FFd, SHUT_WR);
  }
  std::uint8_t buffer[kExactMaxMessage + 1];
  for (;;) {
    // MSG_TRUNC returns the message's real length, so an oversized one is noticed though the
    // buffer cut it.
    const ssize_t size = recv(FFd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
    if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (size < 0 && errno == EINTR) continue;
    if (size <= 0) {
      Close();  // the helper ended: tried again a second on
      return;
    }
    if (static_cast<std::size_t>(size) > kExactMaxMessage ||
        !ParseExactRecords(buffer, static_cast<std::size_t>(size), records))
      ++FRejected;
  }
}
