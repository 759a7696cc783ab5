// SPDX-License-Identifier: MIT
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// Lowers the limit of open descriptors to the lowest free one, so that no
// new descriptor can be had (socket, socketpair and open fail with EMFILE);
// puts the limit back at its end.
class TNoFreeDescriptors {
 public:
  // False in sanitizer builds, whose runtime needs descriptors of its own to
  // check a call (UBSan's type check opens a pipe) and so fails the test
  // where the program would not.
  static constexpr bool Usable() {
#ifdef ZINDREL_SANITIZE
    return false;
#else
    return true;
#endif
  }

  TNoFreeDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &FOld);
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(probe);
    rlimit full = FOld;
    full.rlim_cur = static_cast<rlim_t>(probe);
    ::setrlimit(RLIMIT_NOFILE, &full);
  }
  ~TNoFreeDescriptors() {
    ::setrlimit(RLIMIT_NOFILE, &FOld);
  }
  TNoFreeDescriptors(const TNoFreeDescriptors&) = delete;
  TNoFreeDescriptors& operator=(const TNoFreeDescriptors&) = delete;

 private:
  rlimit FOld{};
};
