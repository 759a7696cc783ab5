// SPDX-License-Identifier: MIT
// The request reader and its answers, as a table of what clients send:
// whole, split, pipelined, oversized and malformed requests.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "metrics/HttpRequestReader.h"

namespace {

using TState = THttpRequestReader::TState;

// The two texts differ in content and in length, 9 bytes and 8, so a test can tell from either one
// which format was chosen.
std::string Body(TMetricsFormat format) {
  return format == TMetricsFormat::OpenMetrics ? "om\n# EOF\n" : "classic\n";
}

// The status line and the body of an answer.
std::string StatusOf(const THttpAnswer& a) {
  // Without a line end this gives the whole answer, which then fails the comparison visibly.
  return a.Bytes.substr(0, a.Bytes.find("\r\n"));
}
std::string BodyOf(const THttpAnswer& a) {
  // Relies on the blank line that ends the headers being there; the 4 skips its two line ends.
  return a.Bytes.substr(a.Bytes.find("\r\n\r\n") + 4);
}

// Everything the reader makes of the bytes, fed whole or byte by byte.
std::vector<std::string> Answers(const std::string& bytes, bool byteByByte) {
  // One reader lives through all the bytes, as on one connection, so what an earlier request
  // leaves behind shows in the later answers.
  THttpRequestReader reader;
  std::vector<std::string> answers;
  const auto drain = [&] {
    // Takes every request that is complete by now, since one feed may hold several. True means the
    // reader waits for more bytes, false that the connection is to be closed.
    for (;;) {
      const TState state = reader.Next();
      if (state == TState::NeedMore) return true;
      const THttpAnswer a =
          state == TState::Complete ? AnswerRequest(reader.Request(), Body) : AnswerRefusal(state);
      // Status, closing and body in one string, such as "HTTP/1.1 200 OK close [classic\n]", so a
      // table row can state the whole outcome.
      answers.push_back(StatusOf(a) + (a.Close ? " close" : "") + " [" + BodyOf(a) + "]");
      // Nothing after a closing answer may be answered. The rows that append kGet to such a
      // request check this by expecting a single answer.
      if (a.Close) return false;
    }
  };
  if (byteByByte) {
    for (const char c : bytes) {
      // Draining after each byte splits the request at every possible place, also between \r and
      // \n, and shows an answer that comes too early.
      reader.Feed(std::string_view(&c, 1));
      if (!drain()) break;
    }
  } else {
    reader.Feed(bytes);
    // The result is not needed here, as there is nothing left to feed.
    drain();
  }
  return answers;
}

// The shortest good HTTP/1.1 request. It has no Accept, so it gets the classic text; appended to
// another request, it shows whether the connection goes on.
const std::string kGet = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";

// Each row gives the bytes of one connection and the full list of answers expected. The cases
// cover the choice of format, what keeps or closes the connection, and which malformed requests
// are refused.
TEST(HttpRequestReader, AnswersEachRequestAsHttpAsks) {
  // As long as the largest request by itself, so with a request line and headers around it the
  // limit is surely passed.
  const std::string big(THttpRequestReader::kMaxRequest, 'a');
  const struct {
    const char* Case;
    std::string Bytes;
    std::vector<std::string> Answers;
  } cases[] = {
      {"a scrape", kGet, {"HTTP/1.1 200 OK [classic\n]"}},
      {"OpenMetrics asked for",
       "GET /metrics HTTP/1.1\r\nHost: x\r\nAccept: application/openmetrics-text;"
       "version=1.0.0,text/plain;version=0.0.4;q=0.5\r\n\r\n",
       {"HTTP/1.1 200 OK [om\n# EOF\n]"}},
      {"a query is left off",
       "GET /metrics?x=1 HTTP/1.1\r\nHost: x\r\n\r\n",
       {"HTTP/1.1 200 OK [classic\n]"}},
      {"absolute form",
       "GET http://x:9469/metrics HTTP/1.1\r\nHost: x\r\n\r\n",
       {"HTTP/1.1 200 OK [classic\n]"}},
      {"bare line feeds", "GET /metrics HTTP/1.1\nHost: x\n\n", {"HTTP/1.1 200 OK [classic\n]"}},
      {"empty lines before", "\r\n\r\n" + kGet, {"HTTP/1.1 200 OK [classic\n]"}},
      {"HEAD: no body", "HEAD /metrics HTTP/1.1\r\nHost: x\r\n\r\n", {"HTTP/1.1 200 OK []"}},
      {"two pipelined",
       kGet + kGet,
       {"HTTP/1.1 200 OK [classic\n]", "HTTP/1.1 200 OK [classic\n]"}},
      {"Connection: close",
       "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: Close\r\n\r\n" + kGet,
       {"HTTP/1.1 200 OK close [classic\n]"}},
      {"HTTP/1.0 closes, needs no Host",
       "GET /metrics HTTP/1.0\r\n\r\n",
       {"HTTP/1.1 200 OK close [classic\n]"}},
      {"a body is not read: close",
       "GET /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc",
       {"HTTP/1.1 200 OK close [classic\n]"}},
      {"another path",
       "GET /metrics/ HTTP/1.1\r\nHost: x\r\n\r\n" + kGet,
       {"HTTP/1.1 404 Not Found [Only /metrics is served here.\n]", "HTTP/1.1 200 OK [classic\n]"}},
      {"another method",
       "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n",
       {"HTTP/1.1 405 Method Not Allowed [Only GET and HEAD are allowed.\n]"}},
      {"methods are case-sensitive",
       "get /metrics HTTP/1.1\r\nHost: x\r\n\r\n",
       {"HTTP/1.1 405 Method Not Allowed [Only GET and HEAD are allowed.\n]"}},
      {"no Host in HTTP/1.1",
       "GET /metrics HTTP/1.1\r\n\r\n" + kGet,
       {"HTTP/1.1 400 Bad Request close [Bad Request\n]"}},
      {"two Hosts",
       "GET /metrics HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n",
       {"HTTP/1.1 400 Bad Request close [Bad Request\n]"}},
      {"blank before the colon",
       "GET /metrics HTTP/1.1\r\nHost : x\r\n\r\n",
       {"HTTP/1.1 400 Bad Request close [Bad Request\n]"}},
      {"folded line",
       "GET /metrics HTTP/1.1\r\nHost: x\r\n y\r\n\r\n",
       {"HTTP/1.1 400 Bad Request close [Bad Request\n]"}},
      {"bad length",
       "GET /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n",
       {"HTTP/1.1 400 Bad Request close [Bad Request\n]"}},
      {"two lengths",
       "GET /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
       {"HTTP/1.1 400 Bad Request close [Bad Request\n]"}},
      {"not HTTP", "hello\r\n\r\n", {"HTTP/1.1 400 Bad Request close [Bad Request\n]"}},
      {"two blanks",
       "GET  /metrics HTTP/1.1\r\nHost: x\r\n\r\n",
       {"HTTP/1.1 400 Bad Request close [Bad Request\n]"}},
      {"a control byte in the target",
       "GET /met\x01rics HTTP/1.1\r\nHost: x\r\n\r\n",
       {"HTTP/1.1 400 Bad Request close [Bad Request\n]"}},
      {"HTTP/2",
       "GET /metrics HTTP/2.0\r\nHost: x\r\n\r\n",
       {"HTTP/1.1 505 HTTP Version Not Supported close [HTTP Version Not Supported\n]"}},
      {"over 8 KiB of headers",
       "GET /metrics HTTP/1.1\r\nHost: x\r\nX: " + big + "\r\n\r\n",
       {"HTTP/1.1 431 Request Header Fields Too Large close [Request Header Fields Too Large\n]"}},
      {"8 KiB with no line end",
       big,
       {"HTTP/1.1 431 Request Header Fields Too Large close [Request Header Fields Too Large\n]"}},
      {"half a request", "GET /metrics HTTP/1.1\r\nHost: x\r\n", {}},
  };
  // Whole lists are compared, so a missing or surplus answer fails as well as a wrong one. "half a
  // request" expects an empty list: the reader must wait, not refuse.
  for (const auto& c : cases) {
    EXPECT_EQ(Answers(c.Bytes, false), c.Answers) << c.Case << " (whole)";
    // The same answers are expected, as TCP may deliver a request in pieces of any size.
    EXPECT_EQ(Answers(c.Bytes, true), c.Answers) << c.Case << " (byte by byte)";
  }
}

// The bound has to hold in Feed itself, for a caller that feeds on without asking for Next.
TEST(HttpRequestReader, NeverHoldsMoreThanOneRequestsWorth) {
  THttpRequestReader reader;
  // 100,000 bytes with no line end, far more than the 8 KiB or so that one request may take.
  for (int i = 0; i < 100; ++i) reader.Feed(std::string(1000, 'a'));
  EXPECT_LE(reader.Held(), THttpRequestReader::kMaxRequest);
  EXPECT_EQ(reader.Room(), 0u);
  // With no room left, NeedMore would wait for bytes that can never be taken in, so the full
  // reader has to refuse.
  EXPECT_EQ(reader.Next(), TState::TooLarge);
}

// Looks at the headers that the table above leaves out, then at a text source that fails.
TEST(HttpRequestReader, AnswersHeadersWithTheTypeAndLengthOfTheText) {
  THttpRequestReader reader;
  reader.Feed("GET /metrics HTTP/1.1\r\nHost: x\r\nAccept: application/openmetrics-text\r\n\r\n");
  // An assertion that ends the test, as the request below means something only once it is
  // complete.
  ASSERT_EQ(reader.Next(), TState::Complete);
  const THttpAnswer a = AnswerRequest(reader.Request(), Body);
  // The line ends on both sides make the match cover the whole header line, so a longer or shorter
  // value fails.
  EXPECT_NE(a.Bytes.find("\r\nContent-Type: application/openmetrics-text; version=1.0.0; "
                         "charset=utf-8\r\n"),
            std::string::npos);
  // 9 is the length of "om\n# EOF\n", so this also shows that the length belongs to the
  // OpenMetrics text.
  EXPECT_NE(a.Bytes.find("\r\nContent-Length: 9\r\n"), std::string::npos);
  // Built by hand, without the reader. HEAD sends no body but must state the length a GET would
  // have: 8, for "classic\n".
  const THttpAnswer head = AnswerRequest({"HEAD", "/metrics", true, false, false}, Body);
  EXPECT_NE(head.Bytes.find("\r\nContent-Length: 8\r\n"), std::string::npos);
  // HTTP requires a 405 answer to list the methods that are allowed.
  const THttpAnswer post = AnswerRequest({"PUT", "/metrics", true, false, false}, Body);
  EXPECT_NE(post.Bytes.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos);
  const THttpAnswer failed =
      AnswerRequest({"GET", "/metrics", true, false, false},
                    [](TMetricsFormat) -> std::string { throw std::runtime_error("locked"); });
  // The exception of the text source must end in AnswerRequest as a 503; if it came through, the
  // test would fail before this line.
  EXPECT_EQ(StatusOf(failed), "HTTP/1.1 503 Service Unavailable");
}

}  // namespace
