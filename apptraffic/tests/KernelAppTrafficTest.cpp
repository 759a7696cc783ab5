// SPDX-License-Identifier: MIT
// The whole measurement over the kernel's real sockets (loopback
// connections of this test), with the processes that hold them laid out in
// a /proc of the test's own: which application each one's bytes go to.
#include "apptraffic/KernelAppTraffic.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "apptraffic/tests/ProcFixture.h"

namespace {

// Both ends of a loopback TCP connection.
struct TConnection {
  int Connecting = -1, Accepted = -1;
  // Over 127.0.0.1, or ::1 (where there is none, Connecting stays -1).
  explicit TConnection(int family = AF_INET) {
    const int server = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    if (family == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(&address);
      in->sin_family = AF_INET;
      in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    } else {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
      in6->sin6_family = AF_INET6;
      in6->sin6_addr = in6addr_loopback;
    }
    auto* where = reinterpret_cast<sockaddr*>(&address);
    if (bind(server, where, length) != 0) {
      EXPECT_EQ(family, AF_INET6) << "IPv4 loopback is always there";
      close(server);
      return;
    }
    EXPECT_EQ(listen(server, 1), 0);
    EXPECT_EQ(getsockname(server, where, &length), 0);
    Connecting = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(connect(Connecting, where, length), 0);
    Accepted = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    close(server);
  }
  ~TConnection() {
    close(Connecting);
    close(Accepted);
  }
  // `from` sends `bytes` that the other end reads whole, then answers with
  // `answer` bytes (at least one: the answer acknowledges all before it, so
  // the sender's acknowledged count is whole once it is read).
  void Move(bool fromConnecting, std::size_t bytes, std::size_t answer) {
    const int from = fromConnecting ? Connecting : Accepted;
    const int to = fromConnecting ? Accepted : Connecting;
    const std::string data(bytes, 'd'), reply(answer, 'r');
    std::string got(bytes, '\0'), back(answer, '\0');
    ASSERT_EQ(send(from, data.data(), bytes, 0), static_cast<ssize_t>(bytes));
    ASSERT_EQ(recv(to, got.data(), bytes, MSG_WAITALL), static_cast<ssize_t>(bytes));
    ASSERT_EQ(send(to, reply.data(), answer, 0), static_cast<ssize_t>(answer));
    ASSERT_EQ(recv(from, back.data(), answer, MSG_WAITALL), static_cast<ssize_t>(answer));
  }
};

std::uint32_t Inode(int fd) {
  struct stat st {};
  EXPECT_EQ(fstat(fd, &st), 0);
  return static_cast<std::uint32_t>(st.st_ino);
}

TEST(KernelAppTraffic, EachApplicationGetsItsSocketsBytesAndTheRestIsOther) {
  TProcFixture proc;
  TConnection a, b;
  const std::string apps = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
  proc.AddDesktopEntry("org.mozilla.firefox",
                       "[Desktop Entry]\nName=Firefox\nIcon=org.mozilla.firefox\n");
  proc.Add(10, apps + "app-flatpak-org.mozilla.firefox-77.scope\n", "GeckoMain", "",
           {{1, "/dev/null"}, {40, Socket(Inode(a.Connecting))}});
  proc.Add(11, "0::/\n", "curl", "/usr/bin/curl", {{5, Socket(Inode(b.Connecting))}});
  // Holds a's other end, and exits between the scan and its naming.
  proc.Add(12, std::nullopt, std::nullopt, "", {{3, Socket(Inode(a.Accepted))}});
  // Nobody holds b's other end that we can see.

  TAppTrafficOptions options;
  options.ProcRoot = proc.Proc();
  options.DataDirs = {proc.Data()};
  auto traffic = MakeKernelAppTraffic(options);
  const TInterfaceBytes moved{1'000'000, 1'000'000};
  // The first sample takes the baselines: Other alone.
  std::vector<TAppUse> rows = traffic->Sample({"lo"}, moved);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Id, "");
  EXPECT_EQ(rows[0].Received, moved.Received);

  a.Move(true, 5000, 300);
  b.Move(true, 7000, 1);
  // Opened after the first sample, so all it moved counts; the browser holds
  // the accepting end (whose count has no SYN in it).
  TConnection c;
  proc.Add(13, apps + "app-flatpak-org.mozilla.firefox-78.scope\n", "GeckoMain", "",
           {{9, Socket(Inode(c.Accepted))}});
  c.Move(false, 2000, 1);

  rows = traffic->Sample({"lo"}, moved);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Id, "org.mozilla.firefox");
  EXPECT_EQ(rows[0].Name, "Firefox");
  EXPECT_EQ(rows[0].Icon, "org.mozilla.firefox");
  EXPECT_EQ(rows[0].Received, 300u + 1);
  EXPECT_EQ(rows[0].Sent, 5000u + 2000);
  EXPECT_EQ(rows[1].Id, "curl");
  EXPECT_EQ(rows[1].Name, "curl");
  EXPECT_EQ(rows[1].Received, 1u);
  EXPECT_EQ(rows[1].Sent, 7000u);
  EXPECT_EQ(rows[2].Id, "");
  EXPECT_EQ(rows[2].Received, moved.Received - 301 - 1);
  EXPECT_EQ(rows[2].Sent, moved.Sent - 7000 - 7000);

  // Loopback sockets are not on a card.
  a.Move(true, 100, 1);
  rows = traffic->Sample({"eth0"}, moved);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Sent, moved.Sent);

  // After a reset the next sample takes baselines again.
  a.Move(true, 100, 1);
  traffic->Reset();
  rows = traffic->Sample({"lo"}, moved);
  EXPECT_EQ(rows.size(), 1u);
}

// A pid the cache named once may hold another program by the time it holds
// a new socket: the program that left (no scan saw it go), or the one it
// exec'd. The new socket's bytes go to the program running now.
TEST(KernelAppTraffic, AProcessWithANewSocketIsNamedAfresh) {
  TProcFixture proc;
  TAppTrafficOptions options;
  options.ProcRoot = proc.Proc();
  options.DataDirs = {proc.Data()};
  auto traffic = MakeKernelAppTraffic(options);
  const TInterfaceBytes moved{1'000'000, 1'000'000};
  const std::string pid = proc.Proc() + "/11";
  traffic->Sample({"lo"}, moved);
  {
    TConnection first;
    proc.Add(11, "0::/\n", "curl", "/usr/bin/curl", {{5, Socket(Inode(first.Connecting))}});
    first.Move(true, 7000, 1);
    const std::vector<TAppUse> rows = traffic->Sample({"lo"}, moved);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Id, "curl");
  }
  std::filesystem::remove_all(pid);
  TConnection second;
  // The accepting end, whose count has no SYN in it.
  proc.Add(11, "0::/\n", "wget", "/usr/bin/wget", {{7, Socket(Inode(second.Accepted))}});
  second.Move(false, 3000, 1);
  const std::vector<TAppUse> rows = traffic->Sample({"lo"}, moved);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Id, "wget");
  EXPECT_EQ(rows[0].Sent, 3000u);
}

// Between the Samples, looks at the tick keep what a connection moved before
// it closed with its program; a program that renames itself counts under
// its new name from the next Sample on; an IPv6 connection opened while the
// looks left IPv6 out (the last whole look found none) counts from zero.
TEST(KernelAppTraffic, LooksBetweenSamplesKeepAClosedConnectionsBytesWithItsProgram) {
  // Watching loopback asks the kernel for every socket of the namespace:
  // only in one of this test's own (as root) does nothing else move there.
  const bool ownLoopback = [] {
    if (unshare(CLONE_NEWNET) != 0) return false;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq lo{};
    std::strncpy(lo.ifr_name, "lo", sizeof lo.ifr_name - 1);
    bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &lo) == 0;
    lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
    up = up && ioctl(fd, SIOCSIFFLAGS, &lo) == 0;
    if (fd >= 0) close(fd);
    return up;
  }();
  TProcFixture proc;
  TAppTrafficOptions options;
  options.ProcRoot = proc.Proc();
  options.DataDirs = {proc.Data()};
  auto traffic = MakeKernelAppTraffic(options);
  const TInterfaceBytes moved{1'000'000, 1'000'000};
  traffic->Sample({"lo"}, moved);
  const auto row = [](const std::vector<TAppUse>& rows, const std::string& id) -> TAppUse {
    for (const TAppUse& r : rows)
      if (r.Id == id) return r;
    return {};
  };

  auto closing = std::make_unique<TConnection>();
  proc.Add(20, "0::/\n", "fetcher", "/usr/bin/fetcher", {{5, Socket(Inode(closing->Connecting))}});
  closing->Move(true, 4000, 1);
  EXPECT_TRUE(traffic->Poll({"lo"}));
  closing->Move(true, 1000, 1);
  EXPECT_TRUE(traffic->Poll({"lo"}));
  closing.reset();  // gone before the Sample: its bytes were seen
  if (ownLoopback) {
    EXPECT_FALSE(traffic->Poll({"lo"})) << "nothing moved since";
  }
  std::vector<TAppUse> rows = traffic->Sample({"lo"}, moved);
  EXPECT_EQ(row(rows, "fetcher").Sent, 5000u);

  TConnection renaming;
  proc.Add(21, "0::/\n", "before", "/usr/bin/before", {{5, Socket(Inode(renaming.Connecting))}});
  renaming.Move(true, 700, 1);
  rows = traffic->Sample({"lo"}, moved);
  EXPECT_EQ(row(rows, "before").Sent, 700u);
  std::filesystem::remove_all(proc.Proc() + "/21");
  proc.Add(21, "0::/\n", "after", "/usr/bin/before", {{5, Socket(Inode(renaming.Connecting))}});
  renaming.Move(true, 50, 1);
  rows = traffic->Sample({"lo"}, moved);
  EXPECT_EQ(row(rows, "before").Sent, 50u) << "named again at the end of this Sample";
  renaming.Move(true, 60, 1);
  rows = traffic->Sample({"lo"}, moved);
  EXPECT_EQ(row(rows, "after").Sent, 60u);
  EXPECT_EQ(row(rows, "before").Sent, 0u);

  TConnection v6(AF_INET6);
  if (v6.Connecting < 0) GTEST_SKIP() << "no IPv6 loopback here";
  proc.Add(22, "0::/\n", "six", "/usr/bin/six", {{5, Socket(Inode(v6.Connecting))}});
  v6.Move(true, 3000, 1);
  traffic->Poll({"lo"});
  v6.Move(true, 500, 1);
  rows = traffic->Sample({"lo"}, moved);
  EXPECT_EQ(row(rows, "six").Sent, 3500u);
}

}  // namespace
