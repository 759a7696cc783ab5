// SPDX-License-Identifier: MIT
#include "ifmeter/tests/Netns.h"

#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Without IPv6 a link with no addresses sends nothing on its own (no router
// solicitations, DAD or MLD), so counters move only by what a test sends.
void DisableIpv6() {
  for (const char* path : {"/proc/sys/net/ipv6/conf/all/disable_ipv6",
                           "/proc/sys/net/ipv6/conf/default/disable_ipv6"}) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t ignored = write(fd, "1", 1);
    (void)ignored;
    close(fd);
  }
}

// Returns once no process holds the write end open; a read error also ends it, keeping what came
// so far.
std::string ReadAll(int fd) {
  std::string text;
  char chunk[256];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  return text;
}

// The bytes `ifname` has sent, as this namespace's /proc/net/dev counts
// them; -1 when it is not listed.
long long SentBytes(const std::string& ifname) {
  std::ifstream in("/proc/net/dev");
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const size_t start = line.find_first_not_of(' ');
    if (line.substr(start, colon - start) != ifname) continue;
    std::istringstream fields(line.substr(colon + 1));
    long long value = -1;
    for (int i = 0; i < 9; ++i) fields >> value;  // eight received fields, then bytes sent
    return fields ? value : -1;
  }
  return -1;
}

// A packet socket's close waits out an RCU grace period, tens of
// milliseconds on a busy machine: one is kept for the namespace the frames
// go out in, and made anew when that namespace changes (a sandbox of its
// own, or a child that joined the peer).
struct TPacketSocket {
  int Fd = -1;
  dev_t Device = 0;
  ino_t Inode = 0;

  int Get() {
    struct stat namespaceFile {};
    if (stat("/proc/self/ns/net", &namespaceFile) != 0) return -1;
    if (Fd >= 0 && namespaceFile.st_dev == Device && namespaceFile.st_ino == Inode) return Fd;
    Forget();
    Fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);  // protocol 0: send only
    Device = namespaceFile.st_dev;
    Inode = namespaceFile.st_ino;
    return Fd;
  }
  // Lets the namespace go with its interfaces.
  void Forget() {
    if (Fd >= 0) close(Fd);
    Fd = -1;
  }
};

TPacketSocket& PacketSocket() {
  static TPacketSocket socket;
  return socket;
}

}  // namespace

std::string TNetnsSandbox::Unavailable() {
  if (!Run("ip -V >/dev/null 2>&1")) return "the `ip` command (iproute2) is not installed";
  const pid_t child = fork();
  // The probe unshares in a child, so the caller stays in its own namespaces.
  if (child == 0) _exit(unshare(CLONE_NEWNET | CLONE_NEWNS) == 0 ? 0 : 1);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return "cannot create network namespaces (needs root or CAP_SYS_ADMIN and CAP_NET_ADMIN)";
  return {};
}

TNetnsSandbox::TNetnsSandbox() {
  // Opened before unshare, because afterwards these paths name the new namespaces.
  FHomeNet = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  FHomeMnt = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);

  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    FError = "pipe failed";
    return;
  }
  const pid_t parent = getpid();
  FPeerPid = fork();
  if (FPeerPid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would come and the child would
    // sleep forever.
    if (getppid() != parent) _exit(1);
    close(ready[0]);
    const char ok = unshare(CLONE_NEWNET) == 0 ? 'y' : 'n';
    DisableIpv6();
    const ssize_t ignored = write(ready[1], &ok, 1);
    (void)ignored;
    close(ready[1]);
    for (;;) pause();
  }
  // With our copy closed, the read below sees end of file instead of hanging if the child dies
  // before writing.
  close(ready[1]);
  char ok = 'n';
  if (FPeerPid < 0 || read(ready[0], &ok, 1) != 1 || ok != 'y') FError = "peer namespace failed";
  close(ready[0]);
  if (!FError.empty()) return;

  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
    FError = std::string("unshare: ") + std::strerror(errno);
    return;
  }
  // A sysfs of our own shows this namespace's interfaces (for the speed).
  FOwnSysfs = mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              mount("sysfs", "/sys", "sysfs", 0, nullptr) == 0;
  DisableIpv6();
}

TNetnsSandbox::~TNetnsSandbox() {
  PacketSocket().Forget();
  if (FPeerPid > 0) {
    kill(FPeerPid, SIGKILL);
    waitpid(FPeerPid, nullptr, 0);
  }
  // Leaving our namespaces lets the kernel drop them and their interfaces.
  if (FHomeNet >= 0) {
    setns(FHomeNet, CLONE_NEWNET);
    close(FHomeNet);
  }
  if (FHomeMnt >= 0) {
    setns(FHomeMnt, CLONE_NEWNS);
    close(FHomeMnt);
  }
}

bool TNetnsSandbox::Run(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string TNetnsSandbox::InPeer(const std::function<std::string()>& work) const {
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(output[0]);
    const std::string path = "/proc/" + std::to_string(FPeerPid) + "/ns/net";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Work runs on a copy of the test's memory, so only its returned text reaches the caller. Only
    // the network namespace changes; /sys stays as the test side mounted it.
    std::string text = fd >= 0 && setns(fd, CLONE_NEWNET) == 0 ? work() : "setns failed";
    const ssize_t ignored = write(output[1], text.data(), text.size());
    (void)ignored;
    // Skips exit handlers and stdio buffers inherited from the test process.
    _exit(0);
  }
  close(output[1]);
  // Drained before waitpid, since a child blocked on a full pipe would never exit.
  std::string text = child > 0 ? ReadAll(output[0]) : "fork failed";
  close(output[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return text;
}

bool SendFrame(const char* ifname, const uint8_t (&destination)[6], size_t size) {
  if (size < ETH_HLEN) return false;
  const int fd = PacketSocket().Get();
  if (fd < 0) return false;
  sockaddr_ll to{};
  to.sll_family = AF_PACKET;
  to.sll_ifindex = static_cast<int>(if_nametoindex(ifname));
  to.sll_halen = 6;
  std::memcpy(to.sll_addr, destination, 6);
  std::vector<uint8_t> frame(size, 0x5a);
  std::memcpy(frame.data(), destination, 6);
  ifreq request{};
  std::strncpy(request.ifr_name, ifname, IFNAMSIZ - 1);
  if (ioctl(fd, SIOCGIFHWADDR, &request) == 0)
    std::memcpy(frame.data() + 6, request.ifr_hwaddr.sa_data, 6);
  frame[12] = 0x88;  // EtherType 0x88B5, for local experiments
  frame[13] = 0xb5;
  const ssize_t sent =
      sendto(fd, frame.data(), size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  return sent == static_cast<ssize_t>(size);
}

bool WaitUntilCarried(const char* ifname) {
  const uint8_t anywhere[6] = {0x02, 0, 0, 0, 0, 0x09};
  const long long before = SentBytes(ifname);
  if (before < 0) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (!SendFrame(ifname, anywhere, 64)) return false;
    if (SentBytes(ifname) > before) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}
