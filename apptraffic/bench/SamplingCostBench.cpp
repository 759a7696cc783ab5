// SPDX-License-Identifier: MIT
// What the applications' sampling costs as a whole process, on its own
// thread at the meter's tick (100 ms): a child process runs only the
// sampler (and a 100 ms tick of its own, whose lateness it measures) while
// this process holds 500, 2,000 and 10,000 loopback TCP sockets, idle or
// with some of them moving bytes, and then 10,000 with 2,000 connects and
// closes a second beside them. Watched: loopback (every socket passes, no
// filter can narrow it: the worst case), and, as root, a veth interface
// none of them use (the kernel's filter drops them all). Prints the
// child's CPU per second and its ticks' lateness.
//   apptraffic_sampling_bench [SECONDS [TICK_MS]]   (default 5 per row, 100 ms)
// As root it runs in a network namespace of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "apptraffic/AppSampler.h"
#include "apptraffic/KernelAppTraffic.h"

namespace {

int TickMs = 100;

struct TPair {
  int A, B;
};

int Server(sockaddr_in& address) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(server, 4096) != 0 ||
      getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return -1;
  return server;
}

bool Open(int server, const sockaddr_in& address, std::size_t sockets, std::vector<TPair>& pairs) {
  while (pairs.size() * 2 < sockets) {
    const int a = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (a < 0 || connect(a, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      return false;
    const int b = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (b < 0) return false;
    pairs.push_back({a, b});
  }
  return true;
}

void Close(std::vector<TPair>& pairs) {
  // Reset rather than closed: no TIME_WAIT left behind for the next row.
  const linger reset{1, 0};
  for (const TPair& p : pairs)
    for (const int fd : {p.A, p.B}) {
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      close(fd);
    }
  pairs.clear();
}

struct TFigures {
  double CpuMsPerSecond = 0;
  double TickP99Ms = 0, TickMaxMs = 0;
};

double Ms(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// The child: the sampler on its thread, the tick on this one.
[[noreturn]] void RunSampler(const std::string& interface, int seconds, int out) {
  // The meter holds none of the sockets: the fork's copies go.
  for (int fd = 3; fd < 65536; ++fd)
    if (fd != out) close(fd);
  TAppSampler sampler(MakeKernelAppTraffic(), nullptr);
  sampler.SetTickMs(TickMs);
  sampler.SetWatched({interface, {interface}});
  sampler.Start([](TAppInterval) {});
  // Past the start: the baselines, the fork's copied pages.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  std::vector<double> late;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (int i = 0; i < seconds * 1000 / TickMs; ++i) {
    next.tv_nsec += TickMs * 1'000'000L;
    if (next.tv_nsec >= 1'000'000'000L) {
      next.tv_nsec -= 1'000'000'000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    late.push_back(static_cast<double>(now.tv_sec - next.tv_sec) * 1e3 +
                   static_cast<double>(now.tv_nsec - next.tv_nsec) / 1e6);
  }
  sampler.Stop();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  TFigures f;
  f.CpuMsPerSecond =
      (Ms(after.ru_utime) + Ms(after.ru_stime) - Ms(before.ru_utime) - Ms(before.ru_stime)) /
      seconds;
  std::sort(late.begin(), late.end());
  f.TickMaxMs = late.back();
  f.TickP99Ms = late[late.size() * 99 / 100];
  if (write(out, &f, sizeof f) != sizeof f) _exit(1);
  _exit(0);
}

TFigures Measure(const std::string& interface, int seconds) {
  int pipeFds[2];
  TFigures f{-1, -1, -1};
  if (pipe(pipeFds) != 0) return f;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    RunSampler(interface, seconds, pipeFds[1]);
  }
  close(pipeFds[1]);
  if (read(pipeFds[0], &f, sizeof f) != sizeof f) f = {-1, -1, -1};
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  return f;
}

void Print(const char* what, std::size_t sockets, const std::string& interface, const TFigures& f) {
  std::printf("%-34s %6zu sockets  %-6s  %7.2f ms CPU/s  tick late p99 %6.2f ms, max %6.2f ms\n",
              what, sockets, interface.c_str(), f.CpuMsPerSecond, f.TickP99Ms, f.TickMaxMs);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (argc > 2) TickMs = std::max(10, std::atoi(argv[2]));
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max = std::max<rlim_t>(limit.rlim_max, 40'000);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  std::vector<std::string> interfaces = {"lo"};
  if (geteuid() == 0 && unshare(CLONE_NEWNET) == 0) {
    if (std::system("ip link set lo up") != 0) return 1;
    if (std::system("ip link add zbench0 type veth peer name zbench1 2>/dev/null && ip addr add "
                    "10.251.0.1/24 dev zbench0 && "
                    "ip link set zbench0 up 2>/dev/null") == 0)
      interfaces.push_back("zbench0");
    std::printf("in a network namespace of its own\n");
  } else {
    std::printf("in this machine's network namespace: its own sockets count too\n");
  }
  std::printf("tick %d ms, %d s a row, %u CPUs\n", TickMs, seconds,
              std::thread::hardware_concurrency());
  sockaddr_in address{};
  const int server = Server(address);
  if (server < 0) return 1;
  std::vector<TPair> pairs;
  for (const std::size_t sockets : {500u, 2000u, 10000u}) {
    if (!Open(server, address, sockets, pairs)) {
      std::printf("cannot open %zu sockets (RLIMIT_NOFILE?)\n", sockets);
      return 1;
    }
    for (const std::string& interface : interfaces)
      Print("idle", sockets, interface, Measure(interface, seconds));
    // A tenth of the connections move a byte each way every 50 ms.
    std::atomic<bool> stop{false};
    std::thread mover([&] {
      char byte = 'x';
      while (!stop) {
        for (std::size_t i = 0; i < pairs.size(); i += 10) {
          if (send(pairs[i].A, &byte, 1, MSG_NOSIGNAL) == 1) {
            if (recv(pairs[i].B, &byte, 1, 0) != 1) break;
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    for (const std::string& interface : interfaces)
      Print("a tenth moving", sockets, interface, Measure(interface, seconds));
    stop = true;
    mover.join();
  }
  // 2,000 connects and closes a second beside the 10,000.
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
      for (int i = 0; i < 20; ++i) {
        const int a = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (a < 0) continue;
        if (connect(a, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
          const int b = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
          if (b >= 0) close(b);
        }
        close(a);
      }
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  });
  for (const std::string& interface : interfaces)
    Print("idle, 2,000 connects+closes/s", pairs.size() * 2, interface,
          Measure(interface, seconds));
  stop = true;
  churn.join();
  Close(pairs);
  return 0;
}
