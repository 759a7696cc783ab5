// SPDX-License-Identifier: MIT
// The endpoint over real sockets on loopback: it answers scrapes on a
// connection kept open, drops a client that does not finish its request
// in time, closes after an oversized one, and refuses connections over
// its cap while serving the others.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "metrics/MetricsEndpoint.h"

namespace {

using TClock = std::chrono::steady_clock;

class TClient {
 public:
  explicit TClient(std::uint16_t port) {
    FFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(FFd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(FFd);
      FFd = -1;
    }
  }
  ~TClient() {
    if (FFd >= 0) ::close(FFd);
  }
  bool Connected() const { return FFd >= 0; }
  bool Send(const std::string& bytes) {
    return ::send(FFd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Reads until one whole answer (by its Content-Length) is in, or the
  // server closes, or 20 s pass; returns the answer's bytes.
  std::string Answer() {
    const auto until = TClock::now() + std::chrono::seconds(20);
    for (;;) {
      const std::size_t head = FIn.find("\r\n\r\n");
      if (head != std::string::npos) {
        const std::size_t at = FIn.find("Content-Length: ");
        const std::size_t length = at < head ? std::stoul(FIn.substr(at + 16)) : 0;
        const bool noBody = FIn.rfind("HTTP/1.1 200 OK", 0) == 0 && FHead;
        const std::size_t size = head + 4 + (noBody ? 0 : length);
        if (FIn.size() >= size) {
          std::string answer = FIn.substr(0, size);
          FIn.erase(0, size);
          return answer;
        }
      }
      if (!ReadSome(until)) {
        std::string rest;
        rest.swap(FIn);
        return rest;
      }
    }
  }
  // Whether the server closes the connection (EOF or reset) within 20 s.
  bool Closed() {
    const auto until = TClock::now() + std::chrono::seconds(20);
    while (ReadSome(until)) {
    }
    return FClosed;
  }
  bool FHead = false;

 private:
  bool ReadSome(TClock::time_point until) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - TClock::now()).count();
    if (left <= 0) return false;
    pollfd p{FFd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[4096];
    const ssize_t got = ::recv(FFd, buffer, sizeof buffer, 0);
    if (got <= 0) {
      FClosed = true;
      return false;
    }
    FIn.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  int FFd = -1;
  std::string FIn;
  bool FClosed = false;
};

const std::string kGet = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

struct TCounted {
  std::atomic<int> Calls = 0;
  TMetricsTextSource Source() {
    return [this](TMetricsFormat) {
      ++Calls;
      return std::string("zindrel_up 1\n");
    };
  }
};

TEST(MetricsEndpoint, AnswersScrapesOnAKeptConnectionFromItsCache) {
  TCounted text;
  TMetricsEndpoint endpoint(text.Source());
  std::string error;
  ASSERT_TRUE(endpoint.Start("127.0.0.1", 0, error)) << error;
  ASSERT_NE(endpoint.Port(), 0);
  TClient client(endpoint.Port());
  ASSERT_TRUE(client.Connected());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(client.Send(kGet));
    const std::string answer = client.Answer();
    EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK") << answer;
    EXPECT_EQ(answer.substr(answer.size() - 13), "zindrel_up 1\n");
  }
  // Three scrapes within the cache's second, one text built.
  EXPECT_EQ(text.Calls, 1);
  ASSERT_TRUE(client.Send("GET /other HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(client.Answer().substr(0, 22), "HTTP/1.1 404 Not Found");
}

TEST(MetricsEndpoint, DropsSlowOversizedAndSurplusClientsAndServesTheRest) {
  TCounted text;
  TMetricsEndpoint endpoint(text.Source(), {4, 1000, 0});
  std::string error;
  ASSERT_TRUE(endpoint.Start("127.0.0.1", 0, error)) << error;

  {
    // No whole request within the time: dropped, however it trickles.
    TClient slow(endpoint.Port());
    ASSERT_TRUE(slow.Send("GET /metrics HTTP/1.1\r\n"));
    const auto start = TClock::now();
    EXPECT_TRUE(slow.Closed());
    EXPECT_GE(TClock::now() - start, std::chrono::milliseconds(1000));

    // Over 8 KiB: 431 (read in full: the rest of the request does not
    // reset the connection), then closed.
    TClient big(endpoint.Port());
    ASSERT_TRUE(big.Send("GET /metrics HTTP/1.1\r\nHost: x\r\nX: " + std::string(9000, 'a')));
    EXPECT_EQ(big.Answer().substr(0, 45), "HTTP/1.1 431 Request Header Fields Too Large\r");
    EXPECT_TRUE(big.Closed());
  }

  // A client served once the server has seen the earlier ones go.
  const auto served = [&] {
    for (int tries = 0; tries < 200; ++tries) {
      auto client = std::make_unique<TClient>(endpoint.Port());
      if (client->Send(kGet) && client->Answer().substr(0, 15) == "HTTP/1.1 200 OK") return client;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no connection was served";
    return std::unique_ptr<TClient>();
  };
  // Four held open: the fifth is refused, the four are still served.
  std::vector<std::unique_ptr<TClient>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(served());
    ASSERT_TRUE(held.back());
  }
  TClient surplus(endpoint.Port());
  EXPECT_EQ(surplus.Answer().substr(0, 12), "HTTP/1.1 503");
  EXPECT_TRUE(surplus.Closed());
  for (auto& h : held) {
    ASSERT_TRUE(h->Send(kGet));
    EXPECT_EQ(h->Answer().substr(0, 15), "HTTP/1.1 200 OK");
  }
  // One let go makes room for a new one.
  held.pop_back();
  EXPECT_TRUE(served());
}

TEST(MetricsEndpoint, SaysWhyItCannotListen) {
  TCounted text;
  TMetricsEndpoint first(text.Source());
  std::string error;
  ASSERT_TRUE(first.Start("127.0.0.1", 0, error)) << error;
  TMetricsEndpoint second(text.Source());
  EXPECT_FALSE(second.Start("127.0.0.1", first.Port(), error));
  EXPECT_NE(error, "");
  TMetricsEndpoint third(text.Source());
  EXPECT_FALSE(third.Start("not-an-address", 0, error));
  EXPECT_NE(error.find("not-an-address"), std::string::npos);
}

}  // namespace
