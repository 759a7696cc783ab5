// SPDX-License-Identifier: MIT
#include "barfeed/BarLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "barfeed/BarFeed.h"
#include "core/NameText.h"
#include "history/TrafficHistory.h"
#include "i18n/Texts.h"
#include "netwatch/NetworkWatch.h"
#include "netwatch/StatsLibrary.h"

namespace {

using TClock = std::chrono::steady_clock;

void Say(const std::string& line) {
  std::fprintf(stderr, "zindrel: %s\n", line.c_str());
}

enum class TWritten { Ok, Closed, Failed };

// Whole, or not at all as far as the reader cares: a pipe whose reader went
// away reads as Closed, every other failure as Failed (errno kept).
TWritten WriteOut(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EPIPE ? TWritten::Closed : TWritten::Failed;
    done += static_cast<std::size_t>(n);
  }
  return TWritten::Ok;
}

// What a failed write ends with: 0 for a reader gone, 1 (and one line)
// for anything else.
int WriteEnd(TWritten written) {
  if (written == TWritten::Closed) return 0;
  Say(Text("TBarFeed", ZD_TRANSLATE_NOOP("TBarFeed", "標準出力に書き込めません: %1"),
           {std::strerror(errno)}));
  return 1;
}

std::string Render(TBarFormat format, const TBarUpdate& update, bool first) {
  switch (format) {
    case TBarFormat::Waybar:
      return WaybarLine(update);
    case TBarFormat::I3bar:
      return I3barUpdate(update, first);
    case TBarFormat::Plain:
      break;
  }
  return PlainLine(update);
}

// Sleeps for ms, through stopFd that do not end the program.
void Wait(std::int64_t ms) {
  const TClock::time_point until = TClock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - TClock::now()).count();
    if (left <= 0) return;
    ::poll(nullptr, 0, static_cast<int>(left));
  }
}

// SIGCONT continues the process even while blocked, and stays pending for
// the signalfd: the feed learns that it was stopped.
int SignalFd(sigset_t& set) {
  sigemptyset(&set);
  sigaddset(&set, SIGCONT);
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  return ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

}  // namespace

bool HoldClosedStdout() {
  if (::fcntl(STDOUT_FILENO, F_GETFD) >= 0) return false;
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0 && null != STDOUT_FILENO) {
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
  return true;
}

int RunBarFeed(const TBarCommandLine& line, const TSettingsLocation& location, bool stdoutClosed) {
  if (stdoutClosed) {
    Say(Text("TBarFeed",
             ZD_TRANSLATE_NOOP("TBarFeed", "標準出力が閉じています: 書き込む先がありません。")));
    return 1;
  }
  // A reader that goes away is told by write's EPIPE, not by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // Ended by them at once, even where the feed was started ignoring them (a
  // background job of a script ignores SIGINT): a bar stops its feeds so.
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  sigset_t stopSet;
  const int stopFd = line.Format == TBarFormat::I3bar && !line.Once ? SignalFd(stopSet) : -1;

  StatsLibrary::Open();
  TIniRead read = TIniRead::Read;
  TSettings settings = LoadSettings(
      SettingsReadPath(location),
      [](const TSettings& s) { return TAdapterSelection::SpeedOf(s.Adapter, s.AdapterName); },
      &read);
  if (!MayWriteBack(read)) Say(ErrorMessage(SettingsUnreadableError(location.Path, read)));
  settings.Interval = line.Interval ? *line.Interval : EffectiveInterval(settings.Interval);
  if (line.Bits) settings.UnitBps = *line.Bits;
  const std::int64_t interval = settings.Interval;

  // Listening before the interface is chosen: no change in between is missed.
  std::optional<TNetworkWatch> watch;
  if (!line.Once) watch.emplace();
  TBarFeed feed(settings, line.Interface, HistoryPathBeside(location.Path));
  feed.SetUnit(line.Unit);
  feed.SetTemplate(line.Template);
  if (!feed.Start()) {
    Say(Text("TBarFeed", ZD_TRANSLATE_NOOP("TBarFeed", "インターフェース '%1' が見つかりません。"),
             {PrintableName(line.Interface)}));
    return 2;
  }

  if (line.Format == TBarFormat::I3bar) {
    // i3bar and swaybar signal the whole process group, and the `sh -c` they
    // run the command in dies of any signal it does not handle: stopping
    // and continuing is what every process of the group survives.
    const TWritten written = WriteOut(I3barHeader(SIGSTOP, SIGCONT));
    if (written != TWritten::Ok) return WriteEnd(written);
  }
  if (line.Once) {
    Wait(interval);
    std::string text = Render(line.Format, feed.Update(), true);
    if (line.Format == TBarFormat::I3bar) text += kI3barEnd;
    const TWritten written = WriteOut(text);
    return written == TWritten::Ok ? 0 : WriteEnd(written);
  }

  if (watch->Fd() < 0) Say(watch->Error());
  feed.SetNetworkHeard(watch->Fd() >= 0);
  // The output's far end: a pipe's reader that goes away shows as an
  // error on its write end, so the feed ends without waiting for the next
  // update; other outputs report nothing here.
  pollfd fds[3] = {{STDOUT_FILENO, 0, 0}, {watch->Fd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
  bool first = true, changed = false;
  TClock::time_point next = TClock::now() + std::chrono::milliseconds(interval);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - TClock::now()).count();
    const int timeout = left > 0 ? static_cast<int>(left) : 0;
    const int ready = ::poll(fds, 3, timeout);
    if (ready < 0 && errno != EINTR) return WriteEnd(TWritten::Failed);
    if (ready > 0) {
      if (fds[0].revents & (POLLERR | POLLHUP)) return 0;
      if (fds[0].revents & POLLNVAL) fds[0].fd = -1;
      if (fds[1].revents & POLLIN) changed = watch->Drain() || changed;
      if (fds[2].revents & POLLIN) {
        signalfd_siginfo info{};
        bool continued = false;
        while (::read(stopFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
          continued = true;
        if (continued) {
          // What moved while stopped is no rate of now.
          feed.Restart();
          next = TClock::now() + std::chrono::milliseconds(interval);
        }
      }
    }
    if (TClock::now() < next) continue;
    // A late wake-up keeps the rhythm rather than catching up.
    next += std::chrono::milliseconds(interval);
    if (next <= TClock::now()) next = TClock::now() + std::chrono::milliseconds(interval);
    if (changed) {
      changed = false;
      feed.NetworkChanged();
    }
    const TWritten written = WriteOut(Render(line.Format, feed.Update(), first));
    if (written != TWritten::Ok) return WriteEnd(written);
    first = false;
  }
}
