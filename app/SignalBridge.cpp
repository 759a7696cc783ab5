// SPDX-License-Identifier: MIT
#include "app/SignalBridge.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

int gSignalPipe[2] = {-1, -1};
constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};
// The actions found before the bridge, put back at its end.
std::array<struct sigaction, kSignals.size()> gPrevious{};
std::array<bool, kSignals.size()> gInstalled{};
// Without a socket pair: the signals that came and were not yet seen.
std::array<volatile std::sig_atomic_t, kSignals.size()> gPending{};
// How often the event loop looks for a signal where no socket pair could be
// had: soon enough for a session's end, rare enough to cost nothing.
constexpr int kPollMs = 250;

extern "C" void OnSignal(int signal) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full socket already holds a wake-up; losing this byte loses nothing.
  [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[0], &byte, 1);
  errno = savedErrno;
}

extern "C" void OnSignalPolled(int signal) {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] == signal) gPending[i] = 1;
  }
}

}  // namespace

TSignalBridge::TSignalBridge(QObject* parent) : QObject(parent) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) == 0) {
    for (int fd : gSignalPipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    FNotifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TSignalBridge::Drain);
  } else {
    // Out of descriptors, say: the signals still save, only a little later.
    std::fprintf(stderr, "Zindrel: signals checked every %d ms: no socket pair for them: %s\n",
                 kPollMs, std::strerror(errno));
    gSignalPipe[0] = gSignalPipe[1] = -1;
    action.sa_handler = OnSignalPolled;
    FPoll = new QTimer(this);
    connect(FPoll, &QTimer::timeout, this, &TSignalBridge::Drain);
    FPoll->start(kPollMs);
  }

  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    gInstalled[i] = false;
    gPending[i] = 0;
    if (::sigaction(kSignals[i], nullptr, &gPrevious[i]) != 0) continue;
    if (gPrevious[i].sa_handler == SIG_IGN) continue;
    gInstalled[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

TSignalBridge::~TSignalBridge() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (gInstalled[i]) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    gInstalled[i] = false;
  }
  delete FNotifier;
  delete FPoll;
  for (int& fd : gSignalPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void TSignalBridge::Drain() {
  if (FPoll != nullptr) {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      if (gPending[i] == 0) continue;
      gPending[i] = 0;
      emit Signalled(kSignals[i]);
    }
    return;
  }
  unsigned char byte = 0;
  while (::read(gSignalPipe[1], &byte, 1) == 1) emit Signalled(byte);
}

bool IsBridgedSignal(int signal) {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] == signal) return gInstalled[i];
  }
  return false;
}
