// SPDX-License-Identifier: MIT
#include "core/PathOwner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace {

// As many links as the kernel follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

// A slash at the very start is kept, so "/a" gives "/", and a bare name gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

bool IsTrustedOwner(uid_t owner) {
  return owner == 0 || owner == ::geteuid();
}

TPathOwnerCheck CheckPathOwners(const std::string& path) {
  using TRisk = TPathOwnerCheck::TRisk;
  TPathOwnerCheck check;
  const std::string folder = FolderOf(path);
  struct stat st {};
  // stat follows links, so the owner compared is that of the folder finally reached.
  if (::stat(folder.c_str(), &st) == 0 && !IsTrustedOwner(st.st_uid))
    return {TRisk::ForeignFolder, folder, {}};
  std::string at = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    // Failing on the path itself leaves the risk at None, as for a file not yet created; failing
    // after a hop means a dangling link.
    if (::lstat(at.c_str(), &st) != 0) {
      check.Target = at;
      if (at != path) check = {TRisk::Dangling, path, at};
      return check;
    }
    if (!S_ISLNK(st.st_mode)) {
      check.Target = at;
      if (!IsTrustedOwner(st.st_uid)) check = {TRisk::ForeignFile, at, at};
      return check;
    }
    if (!IsTrustedOwner(st.st_uid)) return {TRisk::ForeignLink, at, {}};
    std::array<char, 4096> target{};
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    // readlink neither terminates the text nor reports a cut, so a completely filled buffer is
    // refused as well.
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return {TRisk::Loop, path, {}};
    const std::string to(target.data(), static_cast<std::size_t>(n));
    // A relative target counts from the link's own folder: "/a/b" pointing to "../c" continues at
    // "/a/../c".
    at = to.front() == '/' ? to : FolderOf(at) + "/" + to;
  }
  return {TRisk::Loop, path, {}};
}
