// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Finds the processes that hold sockets, through the links of
// /proc/PID/fd ("socket:[INODE]"). Only processes of one user are looked
// at: other users' are not readable, and their sockets count as theirs.
class TProcScan {
 public:
  // procRoot: "/proc", or a test's folder laid out the same way.
  TProcScan(std::string procRoot, uid_t uid);

  // Scans until every inode of `wanted` is found, the processes of `first`
  // before the others (a program that opens a connection usually holds
  // others already). found gets every socket inode of the processes
  // scanned, with its process; alive every process of the user listed,
  // sorted. An entry that vanishes while it is read, or an fd that is not a
  // socket, is passed over.
  void Scan(const std::unordered_set<std::uint32_t>& wanted, const std::vector<int>& first,
            std::unordered_map<std::uint32_t, int>& found, std::vector<int>& alive);

  // Processes whose fds the last Scan read.
  std::size_t ProcessesRead() const { return FProcessesRead; }

 private:
  // Adds the socket inodes of pid to found; returns how many of `wanted`.
  std::size_t ReadProcess(int pid, const std::unordered_set<std::uint32_t>& wanted,
                          std::unordered_map<std::uint32_t, int>& found);

  std::string FProcRoot;
  uid_t FUid;
  std::size_t FProcessesRead = 0;
};

// The inode of an fd link's target "socket:[12345]"; 0 for anything else.
std::uint32_t SocketInode(const char* target, std::size_t size);
