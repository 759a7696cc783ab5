// SPDX-License-Identifier: MIT
#include "apptraffic/ProcScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Finds which process holds a socket by reading the descriptor links under the proc root. Scan
// first lists the user's processes, then has ReadProcess go through their descriptors, the
// caller's likely candidates before the others, until every wanted inode is found. SocketInode
// recognises the links that name sockets.
bool AllDigits(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

}  // namespace

// Takes a size because readlinkat adds no terminating zero. Returns 0 for anything but a socket
// link: "socket:[123]" gives 123, "socket:[]" is too short.
std::uint32_t SocketInode(const char* target, std::size_t size) {
  constexpr std::size_t kPrefix = 8;  // "socket:["
  if (size < kPrefix + 2 || std::memcmp(target, "socket:[", kPrefix) != 0 ||
      target[size - 1] != ']')
    return 0;
  std::uint64_t inode = 0;
  for (std::size_t i = kPrefix; i + 1 < size; ++i) {
    if (target[i] < '0' || target[i] > '9') return 0;
    inode = inode * 10 + static_cast<std::uint64_t>(target[i] - '0');
    // Checked at each digit, so the 64-bit value cannot overflow however long the number.
    if (inode > UINT32_MAX) return 0;
  }
  return static_cast<std::uint32_t>(inode);
}

TProcScan::TProcScan(std::string procRoot, uid_t uid) : FProcRoot(std::move(procRoot)), FUid(uid) {}

std::size_t TProcScan::ReadProcess(int pid, const std::unordered_set<std::uint32_t>& wanted,
                                   std::unordered_map<std::uint32_t, int>& found) {
  ++FProcessesRead;
  const std::string path = FProcRoot + "/" + std::to_string(pid) + "/fd";
  const int dirFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;  // gone, or not ours to read
  DIR* dir = fdopendir(dirFd);
  // On success the stream owns dirFd and closedir closes it; only on failure is it closed by hand.
  if (dir == nullptr) {
    close(dirFd);
    return 0;
  }
  std::size_t hits = 0;
  char target[64];
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const ssize_t n = readlinkat(dirFd, entry->d_name, target, sizeof target);
    if (n <= 0) continue;  // closed meanwhile
    const std::uint32_t inode = SocketInode(target, static_cast<std::size_t>(n));
    if (inode == 0) continue;
    // The first process found keeps a shared socket, and a repeat is no hit, so missing drops once
    // per inode. Unwanted inodes are recorded too.
    if (found.emplace(inode, pid).second && wanted.count(inode) != 0) ++hits;
  }
  closedir(dir);
  return hits;
}

// alive is complete even when the search stops early, but found then covers only the processes
// read so far.
void TProcScan::Scan(const std::unordered_set<std::uint32_t>& wanted, const std::vector<int>& first,
                     std::unordered_map<std::uint32_t, int>& found, std::vector<int>& alive) {
  FProcessesRead = 0;
  found.clear();
  alive.clear();
  DIR* proc = opendir(FProcRoot.c_str());
  if (proc == nullptr) return;
  const int procFd = dirfd(proc);
  while (const dirent* entry = readdir(proc)) {
    if (!AllDigits(entry->d_name)) continue;
    struct stat st;
    // The folder belongs to the process's user; a vanished one is passed over.
    if (fstatat(procFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != FUid)
      continue;
    alive.push_back(std::atoi(entry->d_name));
  }
  closedir(proc);
  // The binary searches here and in callers need this order.
  std::sort(alive.begin(), alive.end());

  std::size_t missing = wanted.size();
  std::vector<int> done;
  for (const int pid : first) {
    if (missing == 0) return;
    if (!std::binary_search(alive.begin(), alive.end(), pid)) continue;
    const std::size_t hits = ReadProcess(pid, wanted, found);
    // With three inodes wanted and two hits, one is still missing and the search goes on.
    missing -= std::min(hits, missing);
    done.push_back(pid);
  }
  // Sorted so the second pass can skip processes already read.
  std::sort(done.begin(), done.end());
  for (const int pid : alive) {
    if (missing == 0) return;
    if (std::binary_search(done.begin(), done.end(), pid)) continue;
    const std::size_t hits = ReadProcess(pid, wanted, found);
    missing -= std::min(hits, missing);
  }
}
