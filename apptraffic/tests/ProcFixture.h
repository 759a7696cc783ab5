// SPDX-License-Identifier: MIT
// A scratch folder laid out as /proc and the XDG data folders are, for the
// tests that name processes and find their sockets.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TProcFixture {
 public:
  TProcFixture() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zindrel-apptraffic-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) FRoot = pattern;
    std::filesystem::create_directories(Proc());
    std::filesystem::create_directories(Data());
  }
  ~TProcFixture() {
    std::error_code ignored;
    if (!FRoot.empty()) std::filesystem::remove_all(FRoot, ignored);
  }
  TProcFixture(const TProcFixture&) = delete;
  TProcFixture& operator=(const TProcFixture&) = delete;

  std::string Proc() const { return FRoot + "/proc"; }
  std::string Data() const { return FRoot + "/share"; }

  // A process: cgroup or comm nothing where the file is missing (the
  // process left), exe the exe link's target ("" for none), fds the fd
  // numbers and their links' targets.
  void Add(int pid, const std::optional<std::string>& cgroup,
           const std::optional<std::string>& comm, const std::string& exe = "",
           const std::vector<std::pair<int, std::string>>& fds = {}) {
    const std::string dir = Proc() + "/" + std::to_string(pid);
    std::filesystem::create_directories(dir + "/fd");
    if (cgroup) Write(dir + "/cgroup", *cgroup);
    if (comm) Write(dir + "/comm", *comm + "\n");
    if (!exe.empty()) std::filesystem::create_symlink(exe, dir + "/exe");
    for (const auto& [fd, target] : fds)
      std::filesystem::create_symlink(target, dir + "/fd/" + std::to_string(fd));
  }

  void AddDesktopEntry(const std::string& id, const std::string& text) {
    std::filesystem::create_directories(Data() + "/applications");
    Write(Data() + "/applications/" + id + ".desktop", text);
  }

  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

 private:
  std::string FRoot;
};

inline std::string Socket(unsigned long inode) {
  return "socket:[" + std::to_string(inode) + "]";
}
