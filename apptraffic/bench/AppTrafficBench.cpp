// SPDX-License-Identifier: MIT
// The cost of traffic per application: one Sample (the address dump, both
// sock_diag dumps, the deltas and the attribution) with 50, 500 and 5,000
// open TCP sockets on loopback, idle and with every connection moving; and
// the /proc scan that finds their process, cold (every inode unknown) with
// and without the hint of where to look first. As root it runs in a network
// namespace of its own, so the machine's other sockets do not count. The
// aim: under 1 ms of CPU per Sample at 500 sockets (one a second).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <linux/netlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "apptraffic/Addresses.h"
#include "apptraffic/AppTraffic.h"
#include "apptraffic/ProcScan.h"
#include "apptraffic/SockDiag.h"
#include "ifmeter/linux/Netlink.h"
#include "ifmeter/linux/NetlinkSocket.h"

namespace {

struct TPair {
  int A, B;
};

// The connections open: exactly as many as the benchmark running asked for.
std::vector<TPair>& Pairs() {
  static std::vector<TPair> pairs;
  return pairs;
}

bool OpenSockets(std::size_t sockets) {
  static int server = -1;
  static sockaddr_in address{};
  if (server < 0) {
    server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(server, 128) != 0 ||
        getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return false;
  }
  while (Pairs().size() * 2 > sockets) {
    // Reset rather than closed: sockets in TIME_WAIT would stay in the
    // kernel's table a minute, and every dump walks past them.
    const linger reset{1, 0};
    for (const int fd : {Pairs().back().A, Pairs().back().B}) {
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      close(fd);
    }
    Pairs().pop_back();
  }
  while (Pairs().size() * 2 < sockets) {
    const int a = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (a < 0 || connect(a, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      return false;
    const int b = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (b < 0) return false;
    Pairs().push_back({a, b});
  }
  return true;
}

void MoveOnEvery(std::size_t sockets) {
  char byte = 'x';
  for (std::size_t i = 0; i < sockets / 2; ++i) {
    benchmark::DoNotOptimize(send(Pairs()[i].A, &byte, 1, 0));
    benchmark::DoNotOptimize(recv(Pairs()[i].B, &byte, 1, 0));
  }
}

void BM_Sample(benchmark::State& state, bool moving) {
  const auto sockets = static_cast<std::size_t>(state.range(0));
  if (!OpenSockets(sockets)) {
    state.SkipWithError("cannot open the sockets (RLIMIT_NOFILE?)");
    return;
  }
  auto traffic = MakeKernelAppTraffic();
  const TInterfaceBytes moved{1'000'000'000, 1'000'000'000};
  traffic->Sample({"lo"}, moved);
  MoveOnEvery(sockets);
  traffic->Sample({"lo"}, moved);  // finds the process: the cache is warm
  std::size_t rows = 0;
  for (auto _ : state) {
    if (moving) {
      state.PauseTiming();
      MoveOnEvery(sockets);
      state.ResumeTiming();
    }
    rows = traffic->Sample({"lo"}, moved).size();
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_SampleIdle(benchmark::State& state) {
  BM_Sample(state, false);
}
void BM_SampleMoving(benchmark::State& state) {
  BM_Sample(state, true);
}

// The kernel's side alone: both TCP dumps, and the address and link dumps.
void BM_DumpTcp(benchmark::State& state) {
  if (!OpenSockets(static_cast<std::size_t>(state.range(0)))) {
    state.SkipWithError("cannot open the sockets (RLIMIT_NOFILE?)");
    return;
  }
  ifmeter::TNetlinkSocket diag(NETLINK_SOCK_DIAG);
  std::vector<TTcpSocket> sockets;
  for (auto _ : state) {
    sockets.clear();
    DumpTcpSockets(diag, AF_INET, sockets);
    DumpTcpSockets(diag, AF_INET6, sockets);
  }
  state.counters["sockets"] = static_cast<double>(sockets.size());
}

void BM_DumpAddressesAndLinks(benchmark::State& state) {
  ifmeter::TNetlinkSocket route(NETLINK_ROUTE);
  ifmeter::TNetlink links;
  std::vector<TAddress> addresses;
  std::vector<ifmeter::TLinkInfo> list;
  for (auto _ : state) {
    DumpAddresses(route, addresses);
    links.ListLinks(list);
  }
}

void BM_ProcScanCold(benchmark::State& state, bool hinted) {
  const auto sockets = static_cast<std::size_t>(state.range(0));
  if (!OpenSockets(sockets)) {
    state.SkipWithError("cannot open the sockets (RLIMIT_NOFILE?)");
    return;
  }
  std::unordered_set<std::uint32_t> wanted;
  for (std::size_t i = 0; i < sockets / 2; ++i) {
    for (const int fd : {Pairs()[i].A, Pairs()[i].B}) {
      struct stat st {};
      fstat(fd, &st);
      wanted.insert(static_cast<std::uint32_t>(st.st_ino));
    }
  }
  TProcScan scan("/proc", getuid());
  std::unordered_map<std::uint32_t, int> found;
  std::vector<int> alive;
  const std::vector<int> first = hinted ? std::vector<int>{getpid()} : std::vector<int>{};
  for (auto _ : state) scan.Scan(wanted, first, found, alive);
  state.counters["processes"] = static_cast<double>(scan.ProcessesRead());
  state.counters["fds"] = static_cast<double>(found.size());
}

void BM_ProcScanColdAnywhere(benchmark::State& state) {
  BM_ProcScanCold(state, false);
}
void BM_ProcScanColdHinted(benchmark::State& state) {
  BM_ProcScanCold(state, true);
}

}  // namespace

BENCHMARK(BM_SampleIdle)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleMoving)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DumpTcp)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DumpAddressesAndLinks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcScanColdAnywhere)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcScanColdHinted)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // 5,000 sockets and a few more.
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max < 16384 ? limit.rlim_max : 16384;
  setrlimit(RLIMIT_NOFILE, &limit);
  // As root: a namespace of our own, with only this program's sockets.
  if (geteuid() == 0 && unshare(CLONE_NEWNET) == 0) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(fd, SIOCGIFFLAGS, &request) == 0) {
      request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
      ioctl(fd, SIOCSIFFLAGS, &request);
    }
    close(fd);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
