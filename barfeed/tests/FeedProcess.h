// SPDX-License-Identifier: MIT
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// zindrel-bar run as a child with its output and errors on pipes; lines are
// read as they come (waiting for them, with a deadline for a feed that
// hangs). English texts, no display.
class TFeedProcess {
 public:
  explicit TFeedProcess(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    FPid = ::fork();
    if (FPid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::setenv("LANGUAGE", "", 1);
      ::setenv("LC_ALL", "en_US.UTF-8", 1);
      std::vector<char*> argv;
      static std::string program = ZINDREL_BAR;
      argv.push_back(program.data());
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    FOut = out[0];
    FErr = err[0];
  }
  ~TFeedProcess() {
    if (FPid > 0 && !FDone) Stop();
    if (FOut >= 0) ::close(FOut);
    if (FErr >= 0) ::close(FErr);
  }
  TFeedProcess(const TFeedProcess&) = delete;
  TFeedProcess& operator=(const TFeedProcess&) = delete;

  // The next line without its '\n'; nothing at the end of the output or
  // when none came within timeoutMs.
  std::optional<std::string> ReadLine(int timeoutMs = 20'000) {
    for (;;) {
      const std::size_t end = FBuffer.find('\n');
      if (end != std::string::npos) {
        std::string line = FBuffer.substr(0, end);
        FBuffer.erase(0, end + 1);
        return line;
      }
      pollfd p{FOut, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t n = ::read(FOut, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      FBuffer.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Ends the feed (SIGTERM) and its wait status.
  int Stop() {
    ::kill(FPid, SIGTERM);
    return Wait();
  }
  int Wait() {
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FDone = true;
    return status;
  }
  // Everything written to stderr, once the feed ended.
  std::string Errors() {
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(FErr, chunk, sizeof chunk)) > 0)
      text.append(chunk, static_cast<std::size_t>(n));
    return text;
  }
  pid_t Pid() const { return FPid; }

 private:
  pid_t FPid = -1;
  int FOut = -1, FErr = -1;
  bool FDone = false;
  std::string FBuffer;
};
