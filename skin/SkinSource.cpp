// SPDX-License-Identifier: MIT
#include "skin/SkinSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      // Folding only A to Z keeps the result free of the locale and compares the bytes of
      // multi-byte characters exactly.
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The entry of dir that is name, or failing that the first (by name) that
// matches it ignoring ASCII case; empty when there is none.
std::string FindEntry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (fs::exists(dir / name, ec)) return name;
  std::string found;
  fs::directory_iterator it(dir, ec);
  if (ec) return found;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string entry = it->path().filename().string();
    // Directory order is unspecified, so the smallest match is kept: for "back.bmp", "BACK.bmp"
    // wins over "Back.bmp" on each run.
    if (EqualsIgnoringAsciiCase(entry, name) && (found.empty() || entry < found)) found = entry;
  }
  return found;
}

// A file descriptor closed however the read ends.
class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }

 private:
  int FFd;
};

}  // namespace

std::string TSkinFolder::PathOf(const std::string& name) const {
  const std::string written = FFolder + "/" + name;
  std::error_code ec;
  if (name.empty() || fs::exists(written, ec)) return written;

  fs::path resolved(FFolder);
  std::size_t start = 0;
  // The last part sets start to size + 1, which ends the loop; "a/b" gives starts 0, 2 and 4. A
  // trailing "/" only adds an empty part, which is skipped.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string part = name.substr(start, slash - start);
    start = slash + 1;
    // Dots are kept as steps rather than looked up, so ".." can climb above FFolder.
    if (part.empty() || part == "." || part == "..") {
      if (!part.empty()) resolved /= part;
      continue;
    }
    const std::string entry = FindEntry(resolved, part);
    // One part without a match gives up the whole walk, so a message shows the name the skin asked
    // for.
    if (entry.empty()) return written;
    resolved /= entry;
  }
  return resolved.string();
}

bool TSkinFolder::Read(const std::string& name, std::size_t limit,
                       std::vector<std::uint8_t>& bytes) const {
  bytes.clear();
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  const TFd fd(::open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Files that report no size (as under /proc) are read to find out.
  if (st.st_size > 0) bytes.reserve(std::min(limit, static_cast<std::size_t>(st.st_size)));
  constexpr std::size_t kChunk = 1024 * 1024;
  while (bytes.size() < limit) {
    const std::size_t done = bytes.size();
    // The vector grows by a chunk and is cut back to what arrived, so between passes its size is
    // the count of bytes read.
    bytes.resize(done + std::min(kChunk, limit - done));
    const ssize_t n = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      bytes.resize(done);
      continue;
    }
    if (n < 0) {
      bytes.clear();
      return false;
    }
    bytes.resize(done + static_cast<std::size_t>(n));
    // Only zero means end of file; a short read goes round again.
    if (n == 0) break;
  }
  return true;
}

std::string TSkinFiles::PathOf(const std::string& name) const {
  return FRoot.empty() ? name : FRoot + "/" + name;
}

bool TSkinFiles::Read(const std::string& name, std::size_t limit,
                      std::vector<std::uint8_t>& bytes) const {
  bytes.clear();
  const auto found = FFiles.find(name);
  if (found == FFiles.end()) return false;
  const std::vector<std::uint8_t>& file = found->second;
  bytes.assign(file.begin(),
               file.begin() + static_cast<std::ptrdiff_t>(std::min(limit, file.size())));
  return true;
}
