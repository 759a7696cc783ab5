// SPDX-License-Identifier: MIT
#include "apptraffic/tests/NetnsProbes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <thread>

#include "apptraffic/AppIdentity.h"
#include "ifmeter/tests/Netns.h"

namespace probes {

namespace {

// Provides both ends of the traffic that the namespace tests measure: a forked server in the peer
// namespace, the veth pair leading to it, and probe processes on the near side. SetUp's order
// matters, because the pair needs the sandbox's peer and the server can bind only to an address
// the pair already has. A probe takes its mode, port and volumes as arguments, then is steered by
// lines on its stdin and answers on its stdout. ReadAll fills the whole buffer or fails, since TCP
// may deliver a request in pieces.
bool ReadAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// One connection of the server: each request, its upload, then the
// download (paced: kPacedRate bytes a second, as from a distant server).
void Serve(int fd, bool paced) {
  // Upload and download sizes in network byte order; a connection may carry several such requests,
  // until the client closes it.
  std::uint32_t request[2];
  while (ReadAll(fd, reinterpret_cast<char*>(request), sizeof request)) {
    // A paced buffer holds a hundredth of a second's bytes and each send is followed by a 10 ms
    // sleep, so kPacedRate is the ceiling; the time spent sending lowers it a little.
    std::vector<char> buffer(paced ? kPacedRate / 100 : 64 * 1024, 's');
    for (std::uint32_t left = ntohl(request[0]); left > 0;) {
      // Asks for no more than is left, or it would swallow the start of the next request.
      const ssize_t n = recv(fd, buffer.data(), left < buffer.size() ? left : buffer.size(), 0);
      if (n <= 0) break;
      left -= static_cast<std::uint32_t>(n);
    }
    for (std::uint32_t left = ntohl(request[1]); left > 0;) {
      // Without MSG_NOSIGNAL a client that left early would raise SIGPIPE and end the whole
      // server, other connections included.
      const ssize_t n =
          send(fd, buffer.data(), left < buffer.size() ? left : buffer.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      left -= static_cast<std::uint32_t>(n);
      if (paced) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  close(fd);
}

int Listen(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, kPeer, &address.sin_addr);
  address.sin_port = htons(port);
  const int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(tcp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(tcp, 256) != 0)
    return -1;
  return tcp;
}

// Never returns. Each connection gets a detached thread, and Serve closes its socket.
[[noreturn]] void Accept(int listening, bool paced) {
  for (;;) {
    const int fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) std::thread(Serve, fd, paced).detach();
  }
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
    // If the parent died before prctl took effect, no signal will come any more; the changed
    // parent pid tells.
    if (getppid() != parent) _exit(1);
    const std::string ns = "/proc/" + std::to_string(peerPid) + "/ns/net";
    const int nsFd = open(ns.c_str(), O_RDONLY | O_CLOEXEC);
    // setns moves only the calling thread and a socket stays in the namespace it was created in,
    // so this comes before the sockets and the threads.
    if (nsFd < 0 || setns(nsFd, CLONE_NEWNET) != 0) _exit(1);
    const int tcp = Listen(kTcpPort), paced = Listen(kPacedPort);
    if (tcp < 0 || paced < 0) _exit(1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, kPeer, &address.sin_addr);
    address.sin_port = htons(kUdpPort);
    const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(1);
    // Sent only once all three sockets are bound, so a probe started afterwards finds its port
    // open.
    const char ok = 'y';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    std::thread([udp] {
      char datagram[65536];
      // An empty datagram reads as 0 and must not end the loop.
      while (recv(udp, datagram, sizeof datagram, 0) >= 0) {
      }
    }).detach();
    std::thread(Accept, paced, true).detach();
    // Keeps the child in here for good, so it does not run on into the parent's code below.
    Accept(tcp, false);
  }
  // With the parent's own copy of the write end open, the read below would wait forever for a
  // child that exited without a word.
  close(ready[1]);
  char ok = 'n';
  const bool up = child > 0 && read(ready[0], &ok, 1) == 1 && ok == 'y';
  close(ready[0]);
  if (!up && child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return up ? child : -1;
}

}  // namespace

std::string Unavailable() {
  std::string why = TNetnsSandbox::Unavailable();
  if (!why.empty()) return why;
  std::ifstream cgroupFile("/proc/self/cgroup");
  const std::string cgroup((std::istreambuf_iterator<char>(cgroupFile)),
                           std::istreambuf_iterator<char>());
  // A child starts in its parent's cgroup, so every probe would be given that application's id and
  // not its own name.
  if (!AppIdFromCgroup(cgroup).empty())
    return "the tests run inside an application's unit, and so would the probes";
  return {};
}

// Returns an empty string on success. IPv6 is turned off before the link exists, so that vcard
// starts without it and the kernel's own IPv6 packets stay out of the card's counts.
std::string SetUpPair(const TNetnsSandbox& sandbox) {
  if (!TNetnsSandbox::Run(
          "for f in /proc/sys/net/ipv6/conf/default/disable_ipv6 "
          "/proc/sys/net/ipv6/conf/all/disable_ipv6; do [ ! -e $f ] || echo 1 >$f || exit 1; "
          "done && ip link add vcard type veth peer name vpeer netns " +
          std::to_string(sandbox.PeerPid()) +
          " && ip addr add 10.9.0.1/24 dev vcard && ip link set vcard up && ip link set lo up"))
    return "the veth pair could not be set up";
  const std::string peer = sandbox.InPeer([] {
    return std::string(TNetnsSandbox::Run("for f in /proc/sys/net/ipv6/conf/all/disable_ipv6 "
                                          "/proc/sys/net/ipv6/conf/vpeer/disable_ipv6; do "
                                          "[ ! -e $f ] || echo 1 >$f || exit 1; done && "
                                          "ip addr add 10.9.0.2/24 dev vpeer && "
                                          "ip link set vpeer up && ip link set lo up")
                           ? ""
                           : "the peer's side could not be set up");
  });
  return peer;
}

TServer::TServer(const TNetnsSandbox& sandbox) : FPid(StartServer(sandbox.PeerPid())) {}

TServer::~TServer() {
  // A failed start leaves -1 here, and kill with -1 would signal every process this one may
  // signal.
  if (FPid <= 0) return;
  kill(FPid, SIGKILL);
  waitpid(FPid, nullptr, 0);
}

TProbe::TProbe(const std::vector<std::string>& args, bool asNobody) {
  int in[2], out[2];
  // O_CLOEXEC keeps probes started later from inheriting these ends: a stray copy of the write end
  // would keep this probe's stdin open and leave the destructor waiting. The copies dup2 makes as
  // 0 and 1 do survive the exec.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  FPid = fork();
  if (FPid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // The groups go first, because after setuid the process may no longer change them.
    if (asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(3);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(APPTRAFFIC_PROBE, argv.data());
    // Reached only if the exec failed; the closed pipe then makes Line return an empty string
    // where "ready" is expected.
    _exit(4);
  }
  close(in[0]);
  close(out[1]);
  FIn = in[1];
  FOut = out[0];
}

// The pipes close before the wait, or probe and destructor would wait for each other.
TProbe::~TProbe() {
  if (FIn >= 0) close(FIn);  // the probe leaves when its stdin closes
  if (FOut >= 0) close(FOut);
  if (FPid > 0) waitpid(FPid, nullptr, 0);
}

// Reads byte by byte so that nothing after the line break is taken from the next call. At the end
// of the stream it returns what it has, perhaps nothing.
std::string TProbe::Line() {
  std::string line;
  char c;
  while (FOut >= 0 && read(FOut, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// Does not wait for an answer, so a test can set several probes off before it reads from the
// first.
bool TProbe::Go() {
  return FIn >= 0 && write(FIn, "go\n", 3) == 3;
}

namespace {

std::vector<std::string> Args(const std::string& name, const char* mode, std::uint16_t port,
                              std::initializer_list<std::uint32_t> numbers) {
  std::vector<std::string> args = {"probe", name, mode, kPeer, std::to_string(port)};
  for (const std::uint32_t n : numbers) args.push_back(std::to_string(n));
  return args;
}

}  // namespace

std::vector<std::string> Tcp(const std::string& name, std::uint32_t up, std::uint32_t down) {
  return Args(name, "tcp", kTcpPort, {up, down});
}

std::vector<std::string> Udp(const std::string& name, std::uint32_t size, std::uint32_t count) {
  return Args(name, "udp", kUdpPort, {size, count});
}

std::vector<std::string> Short(const std::string& name, std::uint32_t up, std::uint32_t down,
                               std::uint32_t count, std::uint32_t holdMs, std::uint32_t parallel) {
  return Args(name, "short", kTcpPort, {up, down, count, holdMs, parallel});
}

// An upload of 0 makes Serve skip straight to the paced download.
std::vector<std::string> Fetch(const std::string& name, std::uint32_t down) {
  return Args(name, "fetch", kPacedPort, {0, down});
}

// An empty result means the write failed, the probe left, or it answered with an empty line.
std::string TProbe::Say(const std::string& line) {
  const std::string text = line + "\n";
  if (FIn < 0 || write(FIn, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    return {};
  return Line();
}

TProbesTest::TProbesTest() = default;
TProbesTest::~TProbesTest() = default;

void TProbesTest::SetUp() {
  const std::string why = Unavailable();
  // An unsuitable host skips the test, while a failure in the steps below fails it; either way the
  // test's body does not run.
  if (!why.empty()) GTEST_SKIP() << why;
  FSandbox = std::make_unique<TNetnsSandbox>();
  ASSERT_EQ(FSandbox->Error(), "");
  ASSERT_EQ(SetUpPair(*FSandbox), "");
  FServer = std::make_unique<TServer>(*FSandbox);
  ASSERT_TRUE(FServer->Up());
}

}  // namespace probes
