// SPDX-License-Identifier: MIT
// Attribution against the kernel, in a network namespace of its own: probe
// processes move known volumes over a veth pair to a server in a peer
// namespace, and each TCP process of this user gets its payload while UDP,
// another user's process and connections that lived between two samples
// are in Other.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "apptraffic/AppIdentity.h"
#include "apptraffic/AppTraffic.h"
#include "ifmeter/linux/Netlink.h"
#include "ifmeter/tests/Netns.h"

namespace {

constexpr const char* kPeer = "10.9.0.2";
constexpr std::uint16_t kTcpPort = 5000, kUdpPort = 5001;

bool ReadAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// One connection of the server: the request, its upload, then the download.
void Serve(int fd) {
  std::uint32_t request[2];
  if (ReadAll(fd, reinterpret_cast<char*>(request), sizeof request)) {
    std::vector<char> buffer(64 * 1024, 's');
    for (std::uint32_t left = ntohl(request[0]); left > 0;) {
      const ssize_t n = recv(fd, buffer.data(), left < buffer.size() ? left : buffer.size(), 0);
      if (n <= 0) break;
      left -= static_cast<std::uint32_t>(n);
    }
    for (std::uint32_t left = ntohl(request[1]); left > 0;) {
      const ssize_t n =
          send(fd, buffer.data(), left < buffer.size() ? left : buffer.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      left -= static_cast<std::uint32_t>(n);
    }
    while (recv(fd, buffer.data(), buffer.size(), 0) > 0) {
    }
  }
  close(fd);
}

// The server, in a child process that joins the peer namespace; its pid,
// once it listens.
pid_t StartServer(int peerPid) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    const std::string ns = "/proc/" + std::to_string(peerPid) + "/ns/net";
    const int nsFd = open(ns.c_str(), O_RDONLY | O_CLOEXEC);
    if (nsFd < 0 || setns(nsFd, CLONE_NEWNET) != 0) _exit(1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, kPeer, &address.sin_addr);
    address.sin_port = htons(kTcpPort);
    const int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(tcp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(tcp, 64) != 0)
      _exit(1);
    address.sin_port = htons(kUdpPort);
    const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(1);
    const char ok = 'y';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    std::thread([udp] {
      char datagram[65536];
      while (recv(udp, datagram, sizeof datagram, 0) >= 0) {
      }
    }).detach();
    for (;;) {
      const int fd = accept4(tcp, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) std::thread(Serve, fd).detach();
    }
  }
  close(ready[1]);
  char ok = 'n';
  const bool up = child > 0 && read(ready[0], &ok, 1) == 1 && ok == 'y';
  close(ready[0]);
  return up ? child : -1;
}

// A probe process, talked to over its stdin and stdout.
class TProbe {
 public:
  TProbe(const std::vector<std::string>& args, bool asNobody) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    FPid = fork();
    if (FPid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(3);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(APPTRAFFIC_PROBE, argv.data());
      _exit(4);
    }
    close(in[0]);
    close(out[1]);
    FIn = in[1];
    FOut = out[0];
  }
  ~TProbe() {
    if (FIn >= 0) close(FIn);  // the probe leaves when its stdin closes
    if (FOut >= 0) close(FOut);
    if (FPid > 0) waitpid(FPid, nullptr, 0);
  }
  TProbe(const TProbe&) = delete;
  TProbe& operator=(const TProbe&) = delete;

  // The probe's next line (blocks until it writes one, or exits).
  std::string Line() {
    std::string line;
    char c;
    while (read(FOut, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  void Go() { ASSERT_EQ(write(FIn, "go\n", 3), 3); }

 private:
  pid_t FPid = -1;
  int FIn = -1, FOut = -1;
};

ifmeter::TCounters Counters(ifmeter::TNetlink& netlink, const char* name) {
  std::vector<ifmeter::TLinkInfo> links;
  EXPECT_TRUE(netlink.ListLinks(links));
  ifmeter::TCounters counters;
  for (const ifmeter::TLinkInfo& link : links)
    if (std::string(link.Name) == name) {
      EXPECT_EQ(netlink.ReadCounters(link, counters), ifmeter::TReadResult::Ok);
    }
  return counters;
}

const TAppUse* Row(const std::vector<TAppUse>& rows, const std::string& id) {
  for (const TAppUse& row : rows)
    if (row.Id == id) return &row;
  return nullptr;
}

TEST(AppTrafficNetns, EachTcpProcessGetsItsPayloadAndTheRestIsOther) {
  const std::string why = TNetnsSandbox::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  std::ifstream cgroupFile("/proc/self/cgroup");
  const std::string cgroup((std::istreambuf_iterator<char>(cgroupFile)),
                           std::istreambuf_iterator<char>());
  if (!AppIdFromCgroup(cgroup).empty())
    GTEST_SKIP() << "the tests run inside an application's unit, and so would the probes";
  TNetnsSandbox sandbox;
  ASSERT_EQ(sandbox.Error(), "");
  ASSERT_TRUE(TNetnsSandbox::Run("ip link add vcard type veth peer name vpeer netns " +
                                 std::to_string(sandbox.PeerPid()) +
                                 " && ip addr add 10.9.0.1/24 dev vcard && ip link set vcard up"
                                 " && ip link set lo up"));
  ASSERT_EQ(sandbox.InPeer([] {
    return std::string(TNetnsSandbox::Run("ip addr add 10.9.0.2/24 dev vpeer && "
                                          "ip link set vpeer up && ip link set lo up")
                           ? "up"
                           : "failed");
  }),
            "up");
  const pid_t server = StartServer(sandbox.PeerPid());
  ASSERT_GT(server, 0);

  const std::string tcp = std::to_string(kTcpPort), udp = std::to_string(kUdpPort);
  constexpr std::uint32_t kAlphaUp = 3'000'000, kAlphaDown = 1'000'000;
  constexpr std::uint32_t kBetaUp = 500'000, kBetaDown = 4'000'000;
  constexpr std::uint32_t kDatagram = 1200, kDatagrams = 300;
  constexpr std::uint32_t kNobodyUp = 2'000'000, kShortUp = 50'000, kShortDown = 40'000,
                          kShorts = 20;
  {
    TProbe alpha({"probe", "probe-alpha", "tcp", kPeer, tcp, std::to_string(kAlphaUp),
                  std::to_string(kAlphaDown)},
                 false);
    TProbe beta({"probe", "probe-beta", "tcp", kPeer, tcp, std::to_string(kBetaUp),
                 std::to_string(kBetaDown)},
                false);
    TProbe datagrams({"probe", "probe-udp", "udp", kPeer, udp, std::to_string(kDatagram),
                      std::to_string(kDatagrams)},
                     false);
    TProbe nobody({"probe", "probe-nobody", "tcp", kPeer, tcp, std::to_string(kNobodyUp), "1"},
                  true);
    TProbe shorts({"probe", "probe-short", "short", kPeer, tcp, std::to_string(kShortUp),
                   std::to_string(kShortDown), std::to_string(kShorts)},
                  false);
    TProbe* probes[] = {&alpha, &beta, &datagrams, &nobody, &shorts};
    for (TProbe* probe : probes) ASSERT_EQ(probe->Line(), "ready");

    auto traffic = MakeKernelAppTraffic();
    ifmeter::TNetlink netlink;
    const ifmeter::TCounters before = Counters(netlink, "vcard");
    EXPECT_EQ(traffic->Sample({"vcard"}, {}).size(), 1u);  // the baselines
    for (TProbe* probe : probes) probe->Go();
    for (TProbe* probe : probes) ASSERT_EQ(probe->Line(), "done");
    const ifmeter::TCounters after = Counters(netlink, "vcard");
    const TInterfaceBytes moved{static_cast<std::uint64_t>(after.In - before.In),
                                static_cast<std::uint64_t>(after.Out - before.Out)};
    const std::vector<TAppUse> rows = traffic->Sample({"vcard"}, moved);

    std::uint64_t received = 0, sent = 0;
    for (const TAppUse& row : rows) {
      received += row.Received;
      sent += row.Sent;
    }
    EXPECT_EQ(received, moved.Received);
    EXPECT_EQ(sent, moved.Sent);
    ASSERT_EQ(rows.size(), 3u) << "alpha, beta and Other; nothing else";
    // The request's 8 bytes go with the upload.
    const struct {
      const char* Id;
      double Received, Sent;
    } expected[] = {{"probe-alpha", kAlphaDown, kAlphaUp + 8.0},
                    {"probe-beta", kBetaDown, kBetaUp + 8.0}};
    for (const auto& e : expected) {
      SCOPED_TRACE(e.Id);
      const TAppUse* row = Row(rows, e.Id);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->Name, e.Id);
      EXPECT_NEAR(static_cast<double>(row->Received), e.Received, e.Received / 100);
      EXPECT_NEAR(static_cast<double>(row->Sent), e.Sent, e.Sent / 100);
    }
    const TAppUse& other = rows.back();
    EXPECT_EQ(other.Id, "");
    // UDP, the other user's upload and the short connections' payloads.
    EXPECT_GE(other.Sent, std::uint64_t{kDatagram} * kDatagrams + kNobodyUp +
                              std::uint64_t{kShortUp} * kShorts);
    EXPECT_GE(other.Received, std::uint64_t{kShortDown} * kShorts);
  }
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
}

}  // namespace
