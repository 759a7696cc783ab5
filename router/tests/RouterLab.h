// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "ifmeter/tests/Netns.h"

// A home network in namespaces: this process is the client (vlan0,
// 10.77.0.2, its default route through the router); the sandbox's peer is
// the router (rlan 10.77.0.1 to the client, its WAN rwan 10.78.0.1 with its
// default route out of it). rwan's other end, isp, stays here, so that the
// test sends the WAN's traffic itself: frames out of isp arrive on rwan,
// frames the router sends out of rwan leave through it. The router's
// servers (snmpd, miniupnpd) are Debian's, started by the test with files
// of its own in a scratch folder.
class TRouterLab {
 public:
  TRouterLab();
  ~TRouterLab();
  TRouterLab(const TRouterLab&) = delete;
  TRouterLab& operator=(const TRouterLab&) = delete;

  // "" when up.
  const std::string& Error() const { return FError; }
  const std::string& Scratch() const { return FScratch; }

  // snmpd answering community on 10.77.0.1:161; extra: more lines for its
  // configuration. False when it did not start.
  bool StartSnmpd(const std::string& community, const std::string& extra = "");
  // miniupnpd with rwan as its external interface, listening on rlan.
  bool StartMiniupnpd();
  // Stops and continues the server (SIGSTOP, SIGCONT): a router that
  // stops answering and comes back.
  void Pause(bool paused);

  // Takes the router's WAN link down or up.
  bool SetWanUp(bool up);
  // rwan's counters as the router's kernel has them.
  struct TCounters {
    std::int64_t Received = -1, Sent = -1;
  };
  TCounters Wan() const;
  // Sends count frames of size bytes into the router's WAN (its Received).
  bool SendIn(int count, int size);
  // Has the router send count frames of size bytes out of its WAN (Sent).
  bool SendOut(int count, int size);

 private:
  bool StartServer(const std::string& command, const std::string& readyLine,
                   const std::string& log);

  TNetnsSandbox FSandbox;
  std::string FError;
  std::string FScratch;
  pid_t FServer = -1;
};
