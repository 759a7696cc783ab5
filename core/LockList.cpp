// SPDX-License-Identifier: MIT
#include "core/LockList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

namespace {

// Tells whether an exclusive flock is held on a file by looking for its inode in the kernel's lock
// list. FileLockHeld takes the inode from lstat, gathers /proc/locks and hands the text to
// FlockListed, which tests it line by line with LineHolds. Apart from a path that does not exist,
// whatever keeps the answer from being found counts as held.
constexpr std::size_t kMaxListBytes = 16 << 20;

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// "1: FLOCK  ADVISORY  WRITE 1234 00:2f:5678 0 EOF"; a waiter has "->"
// after the number.
bool LineHolds(std::string_view line, std::uint64_t inode) {
  const std::vector<std::string_view> w = Words(line);
  // The "->" of a waiter shifts its words by one, so w[1] is no longer "FLOCK" and the line is
  // passed over. The size test must come first, as w[5] is read below.
  if (w.size() < 6 || w[1] != "FLOCK" || w[3] != "WRITE") return false;
  const std::string_view id = w[5];
  const std::size_t colon = id.rfind(':');
  // Two colons at least: in "00:2f:5678" the inode is the decimal number after the last one.
  if (colon == std::string_view::npos || id.find(':') == colon) return false;
  std::uint64_t found = 0;
  const char* first = id.data() + colon + 1;
  const char* last = id.data() + id.size();
  const auto [end, error] = std::from_chars(first, last, found);
  return error == std::errc() && end == last && first != last && found == inode;
}

}  // namespace

bool FlockListed(std::string_view procLocks, std::uint64_t inode) {
  std::size_t at = 0;
  while (at < procLocks.size()) {
    std::size_t end = procLocks.find('\n', at);
    if (end == std::string_view::npos) end = procLocks.size();
    if (LineHolds(procLocks.substr(at, end - at), inode)) return true;
    at = end + 1;
  }
  return false;
}

bool FileLockHeld(const std::string& path) {
  // Not opened: a reader may not be allowed to, and needs only the inode.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno != ENOENT;
  if (!S_ISREG(st.st_mode)) return true;
  const int list = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
  if (list < 0) return true;
  std::string text;
  char buffer[8192];
  bool complete = false;
  while (text.size() < kMaxListBytes) {
    const ssize_t n = ::read(list, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Only a read of 0 proves the list was seen to its end. After an error, or once the size
      // limit stops the loop, a lock could be missing from the text, so the file is reported as
      // held.
      complete = n == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(list);
  return !complete || FlockListed(text, static_cast<std::uint64_t>(st.st_ino));
}
