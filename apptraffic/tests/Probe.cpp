// SPDX-License-Identifier: MIT
// A program that moves known volumes for the attribution tests, as a
// process of its own under the name it is given:
//   apptraffic_probe NAME tcp HOST PORT UP DOWN
//   apptraffic_probe NAME udp HOST PORT SIZE COUNT
//   apptraffic_probe NAME short HOST PORT UP DOWN COUNT [HOLDMS [PARALLEL]]
//   apptraffic_probe NAME fetch HOST PORT UP DOWN
// tcp connects first; each waits for "go" on stdin, then sends UP bytes and
// reads DOWN (tcp: over its one connection; short: over COUNT connections,
// PARALLEL at a time, each held HOLDMS after its exchange, then closed;
// fetch: over a connection opened then and closed at once) or sends COUNT
// datagrams of SIZE, writes "done" and stays until stdin closes. tcp then
// takes more lines: "go" moves the volume again, "rename NEW" renames the
// process (prctl) and says "renamed". The server reads a request of two
// 32-bit numbers in network order (UP, DOWN), then UP bytes, and answers
// with DOWN bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
  std::printf("error: %s: %s\n", what, std::strerror(errno));
  std::fflush(stdout);
  std::exit(1);
}

sockaddr_in Address(const char* host, const char* port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(port)));
  if (inet_pton(AF_INET, host, &address.sin_addr) != 1) Fail("address");
  return address;
}

int Connect(const sockaddr_in& address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    Fail("connect");
  return fd;
}

void SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) Fail("send");
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Exchange(int fd, std::uint32_t up, std::uint32_t down) {
  const std::uint32_t request[2] = {htonl(up), htonl(down)};
  SendAll(fd, reinterpret_cast<const char*>(request), sizeof request);
  std::vector<char> buffer(64 * 1024, 'u');
  for (std::uint32_t left = up; left > 0;) {
    const std::size_t n = left < buffer.size() ? left : buffer.size();
    SendAll(fd, buffer.data(), n);
    left -= static_cast<std::uint32_t>(n);
  }
  for (std::uint32_t left = down; left > 0;) {
    const ssize_t n = recv(fd, buffer.data(), left < buffer.size() ? left : buffer.size(), 0);
    if (n <= 0) Fail("recv");
    left -= static_cast<std::uint32_t>(n);
  }
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void AwaitGo() {
  char line[16];
  if (std::fgets(line, sizeof line, stdin) == nullptr || std::strncmp(line, "go", 2) != 0)
    std::exit(1);
}

void AwaitEnd() {
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
  }
}

// tcp's commands after its first volume, until stdin closes.
void Commands(int fd, std::uint32_t up, std::uint32_t down) {
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    if (std::strncmp(line, "go", 2) == 0) {
      Exchange(fd, up, down);
      Say("done");
    } else if (std::strncmp(line, "rename ", 7) == 0) {
      line[std::strcspn(line, "\n")] = '\0';
      prctl(PR_SET_NAME, line + 7);
      Say("renamed");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: %s NAME tcp|udp|short HOST PORT ...\n", argv[0]);
    return 2;
  }
  prctl(PR_SET_NAME, argv[1]);
  const std::string mode = argv[2];
  const sockaddr_in address = Address(argv[3], argv[4]);
  const auto number = [&](int i) {
    return static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10));
  };
  if (mode == "tcp") {
    const int fd = Connect(address);
    Say("ready");
    AwaitGo();
    Exchange(fd, number(5), number(6));
    Say("done");
    Commands(fd, number(5), number(6));
    close(fd);
  } else if (mode == "fetch") {
    Say("ready");
    AwaitGo();
    const int fd = Connect(address);
    Exchange(fd, number(5), number(6));
    close(fd);
    Say("done");
    AwaitEnd();
  } else if (mode == "udp") {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail("socket");
    Say("ready");
    AwaitGo();
    const std::vector<char> datagram(number(5), 'x');
    for (std::uint32_t i = 0; i < number(6); ++i) {
      if (sendto(fd, datagram.data(), datagram.size(), 0,
                 reinterpret_cast<const sockaddr*>(&address),
                 sizeof address) != static_cast<ssize_t>(datagram.size()))
        Fail("sendto");
    }
    Say("done");
    AwaitEnd();
  } else if (mode == "short" && argc >= 8) {
    Say("ready");
    AwaitGo();
    const std::uint32_t hold = argc >= 9 ? number(8) : 0;
    const std::uint32_t parallel = argc >= 10 && number(9) > 0 ? number(9) : 1;
    for (std::uint32_t i = 0; i < number(7);) {
      std::vector<int> fds;
      for (; i < number(7) && fds.size() < parallel; ++i) fds.push_back(Connect(address));
      for (const int fd : fds) Exchange(fd, number(5), number(6));
      if (hold > 0) usleep(hold * 1000);
      for (const int fd : fds) close(fd);
    }
    Say("done");
    AwaitEnd();
  } else {
    return 2;
  }
  return 0;
}
