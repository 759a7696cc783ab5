// SPDX-License-Identifier: MIT
// The exact helper against the kernel, in network namespaces of the test's
// own: the helper runs as an ordinary user (nobody) from a copy of its
// file given CAP_NET_ADMIN, the meter's sampling runs as that user in a
// child, and probes of that user move known volumes. What closes between
// two looks then stays with its program.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "apptraffic/AppSampler.h"
#include "apptraffic/ExactFeed.h"
#include "apptraffic/KernelAppTraffic.h"
#include "apptraffic/tests/NetnsProbes.h"
#include "exacthelper/ExactRecord.h"

namespace {

using probes::TProbe;
constexpr uid_t kNobody = 65534;

bool BecomeNobody() {
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// A child process talked to over its stdin and stdout (both lines).
struct TChild {
  pid_t Pid = -1;
  int In = -1, Out = -1;

  template <typename F>
  explicit TChild(F&& body) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    Pid = fork();
    if (Pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      _exit(body());
    }
    close(in[0]);
    close(out[1]);
    In = in[1];
    Out = out[0];
  }
  ~TChild() {
    if (In >= 0) close(In);
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      waitpid(Pid, nullptr, 0);
    }
    if (Out >= 0) close(Out);
  }
  std::string Line() const { return ReadLine(Out); }
  void Say(const std::string& line) const {
    const std::string text = line + "\n";
    (void)!write(In, text.data(), text.size());
  }
  // Its whole output once it ended, and its exit status.
  int Wait(std::string& output) {
    close(In);
    In = -1;
    char buffer[512];
    ssize_t got;
    while ((got = read(Out, buffer, sizeof buffer)) > 0) output.append(buffer, got);
    int status = 0;
    waitpid(Pid, &status, 0);
    Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// A folder for nobody (its runtime folder), removed with this object.
struct TRuntimeDir {
  std::string Path;
  TRuntimeDir() {
    char name[] = "/tmp/zindrel-exact-test-XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    Path = name;
    if (chown(name, kNobody, kNobody) != 0) Path.clear();
  }
  ~TRuntimeDir() {
    if (!Path.empty()) std::system(("rm -rf '" + Path + "'").c_str());
  }
};

// A copy of the helper in folder, given `caps` ("" for none).
std::string CopyHelper(const std::string& folder, const std::string& caps) {
  const std::string copy = folder + "/zindrel-exact";
  std::string command = "cp '" ZINDREL_EXACT "' '" + copy + "' && chmod 0755 '" + copy + "'";
  if (!caps.empty()) command += " && setcap " + caps + "+ep '" + copy + "'";
  return std::system(command.c_str()) == 0 ? copy : "";
}

TChild StartHelper(const std::string& program, const std::string& runtime, bool asNobody = true) {
  return TChild([=] {
    if (asNobody && !BecomeNobody()) return 90;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    return 91;
  });
}

// The meter's sampling as nobody: "ready" once it took its baselines; on
// "stop", two more intervals, then each program's totals ("ID RECEIVED
// SENT", Other as "-") and "end".
TChild StartMeter(const std::string& runtime, int tickMs) {
  return TChild([=] {
    if (!BecomeNobody()) return 90;
    TAppTrafficOptions options;
    options.ExactSocket = ExactSocketPath(runtime);
    TAppSampler sampler(MakeKernelAppTraffic(options), nullptr);
    sampler.SetWatched({probes::kCard, {probes::kCard}});
    sampler.SetTickMs(tickMs);
    std::mutex mutex;
    std::condition_variable changed;
    int intervals = 0;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> totals;
    sampler.Start([&](TAppInterval interval) {
      const std::lock_guard lock(mutex);
      for (const TAppUse& row : interval.Rows) {
        auto& total = totals[row.Id.empty() ? "-" : row.Id];
        total.first += row.Received;
        total.second += row.Sent;
      }
      ++intervals;
      changed.notify_all();
    });
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return intervals >= 1; });
    std::printf("ready\n");
    std::fflush(stdout);
    lock.unlock();
    const std::string command = ReadLine(0);
    lock.lock();
    const int until = intervals + 2;
    changed.wait(lock, [&] { return intervals >= until; });
    lock.unlock();
    sampler.Stop();
    for (const auto& [id, total] : totals)
      std::printf("%s %llu %llu\n", id.c_str(), static_cast<unsigned long long>(total.first),
                  static_cast<unsigned long long>(total.second));
    std::printf("end\n");
    std::fflush(stdout);
    return 0;
  });
}

std::map<std::string, std::pair<double, double>> Totals(TChild& meter) {
  std::map<std::string, std::pair<double, double>> totals;
  for (std::string line = meter.Line(); !line.empty() && line != "end"; line = meter.Line()) {
    std::istringstream in(line);
    std::string id;
    double received = 0, sent = 0;
    in >> id >> received >> sent;
    totals[id] = {received, sent};
  }
  return totals;
}

class ExactHelperNetns : public probes::TProbesTest {
 protected:
  void SetUp() override {
    probes::TProbesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_FALSE(FRuntime.Path.empty());
    FProgram = CopyHelper(FRuntime.Path, "cap_net_admin");
    if (FProgram.empty()) GTEST_SKIP() << "no setcap, or a folder without file capabilities";
  }
  TRuntimeDir FRuntime;
  std::string FProgram;
};

TEST_F(ExactHelperNetns, WhatClosesBetweenTwoLooksStaysWithItsProgram) {
  constexpr std::uint32_t kFetch = 1'500'000, kShortUp = 1000, kShortDown = 5000, kShorts = 200;
  const double request = probes::kRequestBytes;
  const struct {
    const char* App;
    std::vector<std::string> Probe;
    int TickMs;
    double Received, Sent;
  } cases[] = {
      // A download of three seconds that closes the moment its last bytes
      // came, as curl does, looked at once a second: up to a second of it
      // comes after the last look.
      {"probe-fetch", probes::Fetch("probe-fetch", kFetch), 1000, kFetch, request},
      // 200 short connections, each held a few ticks, ten at a time.
      {"probe-short", probes::Short("probe-short", kShortUp, kShortDown, kShorts, 60, 10), 20,
       double{kShortDown} * kShorts, (kShortUp + request) * kShorts},
  };
  TChild helper = StartHelper(FProgram, FRuntime.Path);
  ASSERT_EQ(helper.Line(), "listening");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.App);
    TChild meter = StartMeter(FRuntime.Path, c.TickMs);
    ASSERT_EQ(meter.Line(), "ready");
    {
      TProbe probe(c.Probe, true);
      ASSERT_EQ(probe.Line(), "ready");
      ASSERT_TRUE(probe.Go());
      ASSERT_EQ(probe.Line(), "done");
    }
    meter.Say("stop");
    const auto totals = Totals(meter);
    ASSERT_EQ(totals.count(c.App), 1u);
    EXPECT_NEAR(totals.at(c.App).first, c.Received, c.Received * 0.005 + 1);
    EXPECT_NEAR(totals.at(c.App).second, c.Sent, c.Sent * 0.005 + 1);
  }
}

TEST_F(ExactHelperNetns, EachEndTalksOnlyToItsOwnUser) {
  TChild helper = StartHelper(FProgram, FRuntime.Path);
  ASSERT_EQ(helper.Line(), "listening");
  // This test runs as root: another user, to the helper, and root passes
  // the file's mode, so only the peer's credentials keep it out.
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = ExactSocketPath(FRuntime.Path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  char byte;
  EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "closed at once";
  close(fd);
  struct stat file;
  ASSERT_EQ(stat(path.c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(file.st_uid, kNobody);

  // A listener of another user (root here) that anyone may reach: the
  // meter, as nobody, does not take what it says.
  TRuntimeDir open;
  ASSERT_EQ(chmod(open.Path.c_str(), 0777), 0);
  const std::string fake = ExactSocketPath(open.Path);
  const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  std::strcpy(address.sun_path, fake.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(chmod(fake.c_str(), 0666), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  TChild meter([fake] {
    if (!BecomeNobody()) return 90;
    TExactFeed feed(fake);
    std::vector<TExactRecord> records;
    feed.Drain(0, records);
    std::printf("%s\n", feed.Connected() ? "listened" : "refused");
    std::fflush(stdout);
    return 0;
  });
  EXPECT_EQ(meter.Line(), "refused");
  close(listener);
}

TEST_F(ExactHelperNetns, RefusesMoreThanItNeedsAndSaysWhatItNeeds) {
  const struct {
    std::string Program, Caps;
    bool AsNobody;
    const char* Says;
  } cases[] = {
      {FProgram, "", false, "never as root"},
      {"", "", true, "sudo setcap cap_net_admin+ep"},
      {"", "cap_net_admin,cap_net_raw", true, "more capabilities than CAP_NET_ADMIN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Says);
    TRuntimeDir folder;
    const std::string program = c.Program.empty() ? CopyHelper(folder.Path, c.Caps) : c.Program;
    ASSERT_FALSE(program.empty());
    TChild helper = StartHelper(program, folder.Path, c.AsNobody);
    std::string output;
    EXPECT_EQ(helper.Wait(output), 1);
    EXPECT_NE(output.find(c.Says), std::string::npos) << output;
  }
}

}  // namespace
