// SPDX-License-Identifier: MIT
#include "core/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/PathOwner.h"
#include "core/SmallFile.h"

namespace {

constexpr std::size_t npos = std::string::npos;
// As many links as the kernel follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;
constexpr std::string_view kTempLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Closes a descriptor however the scope is left.
class TFd {
 public:
  explicit TFd(int fd = -1) : FFd(fd) {}
  ~TFd() { Reset(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  void Reset(int fd = -1) {
    if (FFd >= 0) ::close(FFd);
    FFd = fd;
  }
  // Closes now and tells whether the close reported an error.
  bool Close() {
    const int fd = FFd;
    FFd = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int FFd;
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return path.substr(slash == npos ? 0 : slash + 1);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The process's umask, read without changing it: umask(2) can only be read
// by setting it, which another thread creating a file at that moment would
// feel. Linux reports it in /proc/self/status since 4.7.
mode_t CurrentUmask() {
  const std::optional<std::string> status = ReadSmallFile("/proc/self/status");
  if (!status) return 022;
  const std::size_t at = status->find("\nUmask:");
  if (at == std::string::npos) return 022;
  return static_cast<mode_t>(std::strtoul(status->c_str() + at + 7, nullptr, 8)) & 0777;
}

std::string RandomSuffix() {
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kTempLetters.size() - 1);
  std::string suffix(6, 'A');
  for (char& c : suffix) c = kTempLetters[pick(generator)];
  return suffix;
}

// Owner, group, mode, ACLs and extended attributes of the old file onto the
// new one, each as far as the caller may set it; what cannot be set is let
// go rather than failing the save. The ACL (an attribute itself) comes after
// the mode, which would otherwise rewrite its mask.
void CopyMetadata(int from, const struct stat& old, int to) {
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    if (::fchown(to, old.st_uid, old.st_gid) != 0) {
      [[maybe_unused]] const int groupOnly = ::fchown(to, static_cast<uid_t>(-1), old.st_gid);
    }
  }
  ::fchmod(to, old.st_mode & 07777);
  if (from < 0) return;
  const ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<std::size_t>(size));
  const ssize_t got = ::flistxattr(from, names.data(), names.size());
  if (got <= 0) return;
  std::vector<char> value;
  for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
    const char* name = names.data() + at;
    at += std::char_traits<char>::length(name) + 1;
    const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<std::size_t>(length));
    const ssize_t read = ::fgetxattr(from, name, value.data(), value.size());
    if (read >= 0) ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(read), 0);
  }
}

// Removes the temporaries of replacements of name that were interrupted. A
// writer holds a lock on its temporary from before it has a name until it is
// renamed, and the kernel drops the lock of a process that died, so a
// temporary that can be locked belongs to no running writer.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, name)) continue;
    TFd fd(::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Still the file that was locked (not a new temporary under a reused name).
    struct stat now {};
    if (::fstatat(dirFd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == st.st_dev && now.st_ino == st.st_ino)
      ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

// A new temporary in folder, locked, with the mode a new file gets there.
// Unnamed (O_TMPFILE, so a kill before its rename leaves nothing), where the
// file system has them: tempPath stays empty until LinkTemporary. Otherwise
// a named one from mkostemp. -1 when none can be made, or (unlocked set)
// none could be kept safe from clean-ups.
int CreateTemporary(const std::string& folder, const std::string& file, bool unnamed,
                    std::string& tempPath, bool& unlocked) {
  tempPath.clear();
  int fd = -1;
  if (unnamed) {
    // The kernel applies the umask, or the folder's default ACL.
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  } else {
    tempPath = FolderOf(file) + "/." + NameOf(file) + ".XXXXXX";
    fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd >= 0) ::fchmod(fd, 0666 & ~CurrentUmask());
  }
  if (fd < 0) return -1;
  // Unlocked, another writer's clean-up would take the temporary for an
  // interrupted one and remove it. A named one may have been removed so in
  // the moment before the lock: it must still bear its name.
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  struct stat own {};
  struct stat named {};
  if (locked == 0 &&
      (tempPath.empty() || (::fstat(fd, &own) == 0 && ::lstat(tempPath.c_str(), &named) == 0 &&
                            own.st_dev == named.st_dev && own.st_ino == named.st_ino)))
    return fd;
  ::close(fd);
  if (locked != 0 && !tempPath.empty()) ::unlink(tempPath.c_str());
  tempPath.clear();
  unlocked = true;
  return -1;
}

// Gives an unnamed temporary a name beside file, so it can be renamed over it.
bool LinkTemporary(int fd, const std::string& file, std::string& tempPath) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 16; ++attempt) {
    tempPath = FolderOf(file) + "/." + NameOf(file) + "." + RandomSuffix();
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    if (errno != EEXIST) break;
  }
  tempPath.clear();
  return false;
}

// The folder would not take a temporary: the whole text over the old one,
// then the truncation, then a flush, so the file is never shorter than the
// text while it is being written.
bool WriteInPlace(const std::string& file, std::string_view text) {
  TFd fd(::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  ::fcntl(fd.Get(), F_SETFL, 0);
  const bool ok = WriteAll(fd.Get(), text) &&
                  ::ftruncate(fd.Get(), static_cast<off_t>(text.size())) == 0 &&
                  ::fsync(fd.Get()) == 0;
  return fd.Close() && ok;
}

void SyncFolder(const std::string& folder) {
  TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Valid()) ::fsync(dir.Get());
}

}  // namespace

bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  if (entry.size() != name.size() + 8 || entry[0] != '.' || entry.substr(1, name.size()) != name ||
      entry[name.size() + 1] != '.')
    return false;
  return entry.substr(name.size() + 2).find_first_not_of(kTempLetters) == npos;
}

std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // Another user's link is not written through: it could point anywhere.
    if (!IsTrustedOwner(st.st_uid)) return {};
    std::array<char, 4096> target{};
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    const std::string to(target.data(), static_cast<std::size_t>(n));
    path = to.front() == '/' ? to : FolderOf(path) + "/" + to;
  }
  return {};
}

bool ReplaceFileContents(const std::string& path, std::string_view text) {
  const std::string file = FollowLinks(path);
  const std::string name = NameOf(file);
  if (file.empty() || name.empty()) return false;
  const std::string folder = FolderOf(file);

  // The rename needs only the folder's permission: a file the user may not
  // write (made read-only on purpose) must fail as an in-place write would.
  if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return false;
  struct stat old {};
  TFd oldFd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  const bool hadOld =
      oldFd.Valid() ? ::fstat(oldFd.Get(), &old) == 0 : ::lstat(file.c_str(), &old) == 0;
  if (hadOld && !S_ISREG(old.st_mode)) return false;

  RemoveStaleTemporaries(folder, name);

  // Unnamed first; named where the file system has no unnamed temporaries
  // or /proc is missing to give one a name.
  std::string tempPath;
  TFd temp;
  bool ok = false;
  bool unlocked = false;
  for (bool unnamed : {true, false}) {
    temp.Reset(CreateTemporary(folder, file, unnamed, tempPath, unlocked));
    if (!temp.Valid()) continue;
    if (hadOld) CopyMetadata(oldFd.Get(), old, temp.Get());
    ok = WriteAll(temp.Get(), text) && ::fsync(temp.Get()) == 0;
    if (!ok || !unnamed || LinkTemporary(temp.Get(), file, tempPath)) break;
  }
  // In place only where the folder refused a temporary: one that could not
  // be locked fails the save rather than give up the whole replacement.
  if (!temp.Valid()) return !unlocked && hadOld && WriteInPlace(file, text);

  ok = ok && ::rename(tempPath.c_str(), file.c_str()) == 0;
  if (!ok && !tempPath.empty()) ::unlink(tempPath.c_str());
  // The lock goes with the last descriptor, after the rename.
  if (!temp.Close() || !ok) return false;
  SyncFolder(folder);
  return true;
}
