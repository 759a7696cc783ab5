// SPDX-License-Identifier: MIT
// Network namespaces for tests that run the library against the kernel:
// this process moves into a fresh one (with its own sysfs), and a peer
// namespace is held open by a child process. Both vanish with their
// interfaces when the sandbox is destroyed, even if a test fails midway.
#ifndef IFMETER_TESTS_NETNS_H
#define IFMETER_TESTS_NETNS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TNetnsSandbox {
 public:
  // Why sandboxes cannot be made here (not root, no CAP_NET_ADMIN, no `ip`),
  // or "" when they can.
  static std::string Unavailable();

  TNetnsSandbox();
  ~TNetnsSandbox();
  TNetnsSandbox(const TNetnsSandbox&) = delete;
  TNetnsSandbox& operator=(const TNetnsSandbox&) = delete;

  // "" when the sandbox is up, else what failed.
  const std::string& Error() const { return FError; }
  bool HasOwnSysfs() const { return FOwnSysfs; }
  int PeerPid() const { return FPeerPid; }

  // Runs a shell command here; true when it exits with 0.
  static bool Run(const std::string& command);
  // Runs `work` in a child that joins the peer namespace; returns its text.
  std::string InPeer(const std::function<std::string()>& work) const;

 private:
  std::string FError;
  bool FOwnSysfs = false;
  int FPeerPid = -1;
  int FHomeNet = -1;
  int FHomeMnt = -1;
};

// Sends one Ethernet frame of exactly `size` bytes (header included) out of
// `ifname` to `destination`, with an experimental EtherType nobody handles.
bool SendFrame(const char* ifname, const uint8_t (&destination)[6], size_t size);

// A veth set up before its peer drops, uncounted, whatever it is given
// until the kernel has taken in its carrier: a moment after the peer came
// up, longer on a busy machine. Sends small frames out of `ifname` until
// the kernel counts one as sent; false when none is counted within 10 s.
bool WaitUntilCarried(const char* ifname);

#endif
