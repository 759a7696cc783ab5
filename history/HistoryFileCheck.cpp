// SPDX-License-Identifier: MIT
#include "history/HistoryFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "core/LockList.h"
#include "core/PathOwner.h"

namespace {

constexpr char kSqliteHeader[] = "SQLite format 3";  // and its terminating zero
constexpr std::uint32_t kKindArg = 1u << 1;

bool IsWriter(THistoryAccess access) {
  return access == THistoryAccess::Writer;
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return ZD_TRANSLATE_NOOP("EZDError", "FIFO です");
  if (S_ISDIR(mode)) return ZD_TRANSLATE_NOOP("EZDError", "フォルダーです");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return ZD_TRANSLATE_NOOP("EZDError", "デバイスです");
  if (S_ISSOCK(mode)) return ZD_TRANSLATE_NOOP("EZDError", "ソケットです");
  if (S_ISLNK(mode)) return ZD_TRANSLATE_NOOP("EZDError", "リンクです");
  return ZD_TRANSLATE_NOOP("EZDError", "通常のファイルではありません");
}

[[noreturn]] void NotRegular(const std::string& file, mode_t mode, THistoryAccess access) {
  throw EZDError(IsWriter(access) ? ZD_TRANSLATE_NOOP("EZDError",
                                                      "通信量の履歴ファイル %1 は通常のファイル"
                                                      "ではありません (%2)。\n通信量の履歴は記録"
                                                      "されません。")
                                  : ZD_TRANSLATE_NOOP("EZDError",
                                                      "通信量の履歴ファイル %1 は通常のファイル"
                                                      "ではありません (%2)。"),
                 {file, KindOf(mode)}, kKindArg);
}

[[noreturn]] void Foreign(const std::string& path, const std::string& culprit,
                          THistoryAccess access) {
  throw EZDError(IsWriter(access)
                     ? ZD_TRANSLATE_NOOP("EZDError",
                                         "通信量の履歴ファイル %1 は使いません: %2 はほかの"
                                         "ユーザーのものです。\n通信量の履歴は記録されません。")
                     : ZD_TRANSLATE_NOOP("EZDError",
                                         "通信量の履歴ファイル %1 は読みません: %2 はほかの"
                                         "ユーザーのものです。"),
                 {path, culprit});
}

[[noreturn]] void NotAHistory(const std::string& path, const char* why) {
  throw EZDError(
      ZD_TRANSLATE_NOOP("EZDError", "通信量の履歴ファイル %1 は通信量の履歴ではありません: %2。"),
      {path, why}, kKindArg);
}

// A file SQLite keeps beside the database: missing, or a regular file of
// a trusted owner. Never a link: SQLite would write where it points.
void CheckCompanion(const std::string& path, const std::string& file, THistoryAccess access) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode)) NotRegular(file, st.st_mode, access);
  if (!IsTrustedOwner(st.st_uid)) Foreign(path, file, access);
}

// A descriptor of the regular file at path, kept for the process's life:
// closing any descriptor of a file drops every POSIX lock this process
// holds on it, SQLite's too, so that a connection of this process (the
// meter's writer beside its history window) would look closed to the
// others, and the last of them would delete the write-ahead log under it.
// One per file (device and inode); -1 when it cannot be opened. st is the
// file's, as opened.
int KeptDescriptor(const std::string& path, struct stat& st) {
  static std::mutex lock;
  static std::vector<std::pair<std::pair<dev_t, ino_t>, int>> kept;
  std::lock_guard guard(lock);
  if (::stat(path.c_str(), &st) != 0) return -1;
  for (const auto& [file, fd] : kept)
    if (file.first == st.st_dev && file.second == st.st_ino) return fd;
  if (!S_ISREG(st.st_mode)) return -1;
  // Without blocking: a FIFO put there meanwhile waits for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);  // not a database: no lock of ours on it
    return -1;
  }
  kept.push_back({{st.st_dev, st.st_ino}, fd});
  return fd;
}

}  // namespace

void CheckHistoryFile(const std::string& path, THistoryAccess access) {
  using TRisk = TPathOwnerCheck::TRisk;
  const TPathOwnerCheck owners = CheckPathOwners(path);
  switch (owners.Risk) {
    case TRisk::ForeignFolder:
    case TRisk::ForeignLink:
    case TRisk::ForeignFile:
      Foreign(path, owners.Culprit, access);
    case TRisk::Dangling:
      if (!IsWriter(access)) return;
      throw EZDError(ZD_TRANSLATE_NOOP("EZDError",
                                       "通信量の履歴ファイル %1 はリンクですが、その先の %2 "
                                       "がありません。\n通信量の履歴は記録されません。"),
                     {path, owners.Target});
    case TRisk::Loop:
      NotRegular(path, S_IFLNK, access);
    case TRisk::None:
      break;
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    CheckCompanion(path, path + suffix, access);

  // The writer takes an empty file as a new history, and moves a damaged
  // one aside: it needs the kind only, which stat tells without opening.
  if (IsWriter(access)) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;  // missing: SQLite makes it
    if (!S_ISREG(st.st_mode)) NotRegular(path, st.st_mode, access);
    return;
  }
  struct stat st {};
  const int fd = KeptDescriptor(path, st);
  if (fd < 0 && ::stat(path.c_str(), &st) != 0) return;  // missing: SQLite tells
  if (!S_ISREG(st.st_mode)) NotRegular(path, st.st_mode, access);
  char header[sizeof kSqliteHeader] = {};
  const ssize_t got = fd < 0 ? -1 : ::pread(fd, header, sizeof header, 0);
  if (got < 0) return;
  if (st.st_size == 0) NotAHistory(path, ZD_TRANSLATE_NOOP("EZDError", "空のファイルです"));
  if (got != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header, kSqliteHeader, sizeof header) != 0)
    NotAHistory(path, ZD_TRANSLATE_NOOP("EZDError", "SQLite のデータベースではありません"));
}

bool HistoryAtRest(const std::string& path) {
  if (FileLockHeld(path + ".lock")) return false;
  struct stat st {};
  return ::lstat((path + "-wal").c_str(), &st) != 0 || (S_ISREG(st.st_mode) && st.st_size == 0);
}

std::string HistoryUri(const std::string& path, const std::string& query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // "file:" with a relative path; an absolute one needs the empty authority.
  std::string uri = path.rfind('/', 0) == 0 ? "file://" : "file:";
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
        (c != '\0' && std::strchr("/-._~", c) != nullptr)) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[u >> 4];
      uri += kHex[u & 15];
    }
  }
  return uri + "?" + query;
}
