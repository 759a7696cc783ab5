// SPDX-License-Identifier: MIT
#include "router/tests/RouterLab.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Builds the two namespaces' links, runs one server on the router's side, and sends frames whose
// bytes can be compared with rwan's kernel counters. The constructor stops at its first failure
// and leaves the reason in FError, so check Error() before anything else. Work on the router's
// side goes through InPeer, which hands its result back as text. StartServer, Pause and the
// destructor share FServer, which is above zero only while there is a child to signal and reap.
const std::uint8_t kAnywhere[6] = {0x02, 0, 0, 0, 0, 0x09};

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

TRouterLab::TRouterLab() {
  if (!FSandbox.Error().empty()) {
    FError = FSandbox.Error();
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "zindrel-router-XXXXXX").string();
  // mkdtemp writes the final name into pattern itself. FScratch is set only on success, so the
  // destructor removes nothing but a folder made here.
  if (::mkdtemp(pattern.data()) == nullptr) {
    FError = "no scratch folder";
    return;
  }
  FScratch = pattern;
  const std::string peer = std::to_string(FSandbox.PeerPid());
  if (!TNetnsSandbox::Run(
          "for f in /proc/sys/net/ipv6/conf/default/disable_ipv6 "
          "/proc/sys/net/ipv6/conf/all/disable_ipv6; do [ ! -e $f ] || echo 1 >$f || exit 1; "
          "done && ip link set lo up && "
          "ip link add vlan0 type veth peer name rlan netns " +
          peer + " && ip link add isp type veth peer name rwan netns " + peer +
          " && ip link set vlan0 up && ip link set isp up && "
          "ip addr add 10.77.0.2/24 dev vlan0 && ip route add default via 10.77.0.1")) {
    FError = "the client's side failed";
    return;
  }
  if (FSandbox.InPeer([] {
        return std::string(
            TNetnsSandbox::Run("ip link set lo up && ip link set rlan up && ip link set rwan up && "
                               "ip addr add 10.77.0.1/24 dev rlan && "
                               "ip addr add 10.78.0.1/24 dev rwan && "
                               "ip route add default via 10.78.0.2 dev rwan")
                ? "up"
                : "failed");
      }) != "up") {
    FError = "the router's side failed";
    return;
  }
  // A veth end has carrier only when both ends are up, so this wait has to follow both sides'
  // setup.
  if (!WaitUntilCarried("isp") || !WaitUntilCarried("vlan0")) FError = "no carrier";
}

TRouterLab::~TRouterLab() {
  // A stopped process does not act on SIGTERM until it continues, so without SIGCONT first the
  // waitpid would hang after Pause(true).
  if (FServer > 0) {
    ::kill(FServer, SIGCONT);
    ::kill(FServer, SIGTERM);
    int status = 0;
    ::waitpid(FServer, &status, 0);
  }
  std::error_code ignored;
  if (!FScratch.empty()) std::filesystem::remove_all(FScratch, ignored);
}

bool TRouterLab::StartServer(const std::string& command, const std::string& readyLine,
                             const std::string& log) {
  // The shell and nsenter each replace themselves by exec, so this pid becomes the server's own
  // and signals reach it directly.
  FServer = ::fork();
  if (FServer == 0) {
    ::setenv("SNMP_PERSISTENT_DIR", FScratch.c_str(), 1);
    ::setenv("MIBS", "", 1);
    ::execl(
        "/bin/sh", "sh", "-c",
        ("exec nsenter --net=/proc/" + std::to_string(FSandbox.PeerPid()) + "/ns/net " + command)
            .c_str(),
        static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Ready once it says so in its log.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    // Opened anew each round, since the server may not have created its log yet; a missing file
    // reads as empty text.
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().find(readyLine) != std::string::npos) return true;
    int status = 0;
    if (::waitpid(FServer, &status, WNOHANG) == FServer) {
      // The child is reaped and its pid may be reused, so it must not be signalled later.
      FServer = -1;
      FError = "the server ended: " + text.str();
      return false;
    }
    ::usleep(20'000);
  }
  // FServer keeps its pid here: the server still runs, and the destructor ends it.
  FError = "the server did not say it is ready";
  return false;
}

bool TRouterLab::StartSnmpd(const std::string& community, const std::string& extra) {
  const std::string conf = FScratch + "/snmpd.conf";
  if (!WriteFile(conf, "rocommunity " + community + " 10.77.0.0/24\n" + extra)) return false;
  const std::string log = FScratch + "/snmpd.log";
  return StartServer(
      "snmpd -f -C -c " + conf + " -Lf " + log + " -p " + FScratch + "/snmpd.pid udp:10.77.0.1:161",
      "NET-SNMP version", log);
}

bool TRouterLab::StartMiniupnpd() {
  const std::string conf = FScratch + "/miniupnpd.conf";
  // Nothing may be mapped: the test asks only for counters.
  if (!WriteFile(conf,
                 "ext_ifname=rwan\nlistening_ip=rlan\nport=5000\nenable_natpmp=no\n"
                 "enable_upnp=yes\nsecure_mode=yes\nsystem_uptime=yes\n"
                 "uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b\n"
                 "deny 0-65535 0.0.0.0/0 0-65535\n"))
    return false;
  const std::string log = FScratch + "/miniupnpd.log";
  // With -d miniupnpd stays in the foreground and writes to its terminal output, which the shell
  // redirects into the log that StartServer polls.
  return StartServer(
      "miniupnpd -d -f " + conf + " -P " + FScratch + "/miniupnpd.pid >" + log + " 2>&1",
      "HTTP listening on port", log);
}

void TRouterLab::Pause(bool paused) {
  // A stopped server keeps its sockets open, so questions go unanswered instead of being refused.
  // Without the check, kill with -1 would signal every process it may.
  if (FServer > 0) ::kill(FServer, paused ? SIGSTOP : SIGCONT);
}

bool TRouterLab::SetWanUp(bool up) {
  return FSandbox.InPeer([up] {
    return std::string(TNetnsSandbox::Run(std::string("ip link set rwan ") + (up ? "up" : "down"))
                           ? "done"
                           : "failed");
  }) == "done";
}

TRouterLab::TCounters TRouterLab::Wan() const {
  const std::string text = FSandbox.InPeer([] {
    std::ifstream in("/proc/net/dev");
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::size_t start = line.find_first_not_of(' ');
      if (line.substr(start, colon - start) != "rwan") continue;
      std::istringstream fields(line.substr(colon + 1));
      long long received = -1, value = -1;
      fields >> received;
      // After the colon come eight receive fields, then the transmit ones. Field 1 was read above,
      // so eight more reads end on field 9, the bytes sent.
      for (int i = 0; i < 8; ++i) fields >> value;
      return std::to_string(received) + " " + std::to_string(value);
    }
    return std::string("-1 -1");
  });
  TCounters counters;
  std::istringstream(text) >> counters.Received >> counters.Sent;
  return counters;
}

// Stops at the first frame that fails; those already sent stay counted. SendIn(300, 1000) adds
// 300000 to rwan's Received.
bool TRouterLab::SendIn(int count, int size) {
  for (int i = 0; i < count; ++i)
    if (!SendFrame("isp", kAnywhere, static_cast<std::size_t>(size))) return false;
  return true;
}

bool TRouterLab::SendOut(int count, int size) {
  return FSandbox.InPeer([&] {
    for (int i = 0; i < count; ++i)
      if (!SendFrame("rwan", kAnywhere, static_cast<std::size_t>(size))) return "failed";
    return "sent";
  }) == std::string("sent");
}
