// SPDX-License-Identifier: MIT
// Probe processes that move known volumes against the kernel, for the tests
// of traffic per application: a veth pair from this network namespace
// (vcard, 10.9.0.1) to a peer one (vpeer, 10.9.0.2), a server there, and
// probes here, each a process of its own under the name it is given.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TNetnsSandbox;

namespace probes {

inline constexpr const char* kPeer = "10.9.0.2";
inline constexpr const char* kCard = "vcard";
inline constexpr std::uint16_t kTcpPort = 5000, kUdpPort = 5001, kPacedPort = 5002;
// What the paced port sends a second: a download from a distant server.
inline constexpr std::uint32_t kPacedRate = 500'000;
// What each TCP exchange sends beyond its upload: the request.
inline constexpr std::uint32_t kRequestBytes = 8;

// Why probes cannot run here (no namespaces, or this process runs in an
// application's unit, which the probes would share), or "".
std::string Unavailable();

// Sets up the veth pair in the sandbox, without IPv6 (whose router
// solicitations and reports would move the counters on their own); "" when
// it is up, else what failed.
std::string SetUpPair(const TNetnsSandbox& sandbox);

// The server in the peer namespace: each TCP connection reads a request of
// two 32-bit numbers in network order (UP, DOWN), then UP bytes, and
// answers with DOWN bytes, for each request until the connection closes
// (on kPacedPort at kPacedRate); UDP datagrams are read and dropped. Killed
// with this object.
class TServer {
 public:
  explicit TServer(const TNetnsSandbox& sandbox);
  ~TServer();
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;
  bool Up() const { return FPid > 0; }

 private:
  pid_t FPid = -1;
};

// A probe process (tests/Probe.cpp), talked to over its stdin and stdout:
// it says "ready" once set up, moves its volume on Go(), says "done", and
// stays (its sockets open) until this object goes.
class TProbe {
 public:
  TProbe(const std::vector<std::string>& args, bool asNobody = false);
  ~TProbe();
  TProbe(const TProbe&) = delete;
  TProbe& operator=(const TProbe&) = delete;

  // The probe's next line (blocks until it writes one, or exits).
  std::string Line();
  bool Go();
  // Sends a command line ("go", "rename NAME") and returns the answer.
  std::string Say(const std::string& line);

 private:
  pid_t FPid = -1;
  int FIn = -1, FOut = -1;
};

// The arguments of a probe named `name` that moves `up` and `down` bytes
// over one TCP connection to the server.
std::vector<std::string> Tcp(const std::string& name, std::uint32_t up, std::uint32_t down);
// ... that sends `count` UDP datagrams of `size` bytes.
std::vector<std::string> Udp(const std::string& name, std::uint32_t size, std::uint32_t count);
// ... that moves `up` and `down` bytes over each of `count` connections,
// `parallel` at a time, each held `holdMs` after its exchange, then closed.
std::vector<std::string> Short(const std::string& name, std::uint32_t up, std::uint32_t down,
                               std::uint32_t count, std::uint32_t holdMs = 0,
                               std::uint32_t parallel = 1);
// ... that connects on go, downloads `down` bytes from the paced port and
// closes at once, as curl does.
std::vector<std::string> Fetch(const std::string& name, std::uint32_t down);

// A test with the pair and the server up (skipped where probes cannot run);
// both go with the test.
class TProbesTest : public ::testing::Test {
 protected:
  TProbesTest();
  ~TProbesTest() override;
  void SetUp() override;

 private:
  std::unique_ptr<TNetnsSandbox> FSandbox;
  std::unique_ptr<TServer> FServer;
};

}  // namespace probes
