#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// Lowers the limit of open descriptors to the lowest free one, so that no
// new descriptor can be had (socket, socketpair and open fail with EMFILE);
// puts the limit back at its end.
class TNoFreeDescriptors {
 public:
  TNoFreeDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &FOld);
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(probe);
    rlimit full = FOld;
    full.rlim_cur = static_cast<rlim_t>(probe);
    ::setrlimit(RLIMIT_NOFILE, &full);
  }
  ~TNoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &FOld); }
  TNoFreeDescriptors(const TNoFreeDescriptors&) = delete;
  TNoFreeDescriptors& operator=(const TNoFreeDescriptors&) = delete;

 private:
  rlimit FOld{};
};
