// SPDX-License-Identifier: MIT
#include "metrics/HttpRequestReader.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <vector>

namespace {

// Parses HTTP request heads out of a bounded buffer and builds the answers to them. Feed appends
// what arrived; Next cuts off the first head that ends in a blank line and has ParseHead fill
// FRequest, leaving later bytes for the next call. A Complete request goes to AnswerRequest, a
// refused one to AnswerRefusal, and Answer writes the bytes for both. An overflow is never taken
// back, so from then on no request keeps the connection open.
bool TokenChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalnum(u) != 0) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool Token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), TokenChar);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast matters: tolower is undefined for a negative char, which bytes from 0x80 up are where
  // char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The head's lines, each without its CR LF (or bare LF).
std::vector<std::string_view> Lines(std::string_view head) {
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    const std::size_t end = head.find('\n');
    std::string_view line = head.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // The head was cut at its last LF, so the last line has none and ends here.
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 1);
  }
  return lines;
}

// Whether a comma-separated header value lists token (any case).
bool Lists(std::string_view value, std::string_view token) {
  const std::string lower = Lower(value);
  // A view into lower, which has to outlive the loop; token must already be lower case.
  std::string_view rest = lower;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    // Compares whole elements: "Keep-Alive, Close" lists close, "closed" does not.
    if (Trim(rest.substr(0, comma)) == token) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

using TState = THttpRequestReader::TState;

TState ParseHead(std::string_view head, THttpRequest& request) {
  // The same object serves each request on a connection, so what the last one set must not carry
  // over.
  request = {};
  const std::vector<std::string_view> lines = Lines(head);
  if (lines.empty()) return TState::Bad;
  // method SP request-target SP HTTP-version
  const std::string_view line = lines.front();
  const std::size_t first = line.find(' ');
  // A missing first space passes its npos on, so one test covers both; a third space is refused
  // too.
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos)
    return TState::Bad;
  const std::string_view method = line.substr(0, first);
  std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (!Token(method) || target.empty()) return TState::Bad;
  for (const char c : target)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
      return TState::Bad;
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" ||
      std::isdigit(static_cast<unsigned char>(version[5])) == 0 || version[6] != '.' ||
      std::isdigit(static_cast<unsigned char>(version[7])) == 0)
    return TState::Bad;
  // Decided before the header fields are read, so HTTP/2.0 is BadVersion even if they are
  // malformed. Minor versions above 0 are handled as 1.1.
  if (version[5] != '1') return TState::BadVersion;
  const bool http10 = version[7] == '0';

  // The absolute form names the host before the path.
  if (Lower(target.substr(0, 7)) == "http://") {
    const std::size_t slash = target.find('/', 7);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  request.Method = method;
  request.Path = target.substr(0, target.find('?'));
  // HTTP/1.0 always closes here, as the code below can only turn this off.
  request.KeepAlive = !http10;

  bool host = false;
  std::string length;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view field = lines[i];
    const std::size_t colon = field.find(':');
    // No name, a blank before the colon, or a folded line.
    if (colon == std::string_view::npos || !Token(field.substr(0, colon))) return TState::Bad;
    const std::string name = Lower(field.substr(0, colon));
    const std::string_view value = Trim(field.substr(colon + 1));
    for (const char c : value)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return TState::Bad;
    if (name == "host") {
      if (host) return TState::Bad;
      host = true;
    } else if (name == "connection") {
      if (Lists(value, "close")) request.KeepAlive = false;
    } else if (name == "content-length") {
      if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
          }))
        return TState::Bad;
      // Repeats are let through when the text is the same; 5 followed by 05 is Bad.
      if (!length.empty() && length != value) return TState::Bad;
      length = value;
      // Looks for a digit other than 0 instead of converting, so that no length, however long, can
      // overflow.
      if (value.find_first_not_of('0') != std::string_view::npos) request.HasBody = true;
    } else if (name == "transfer-encoding") {
      request.HasBody = true;
    } else if (name == "accept") {
      // A plain search that weighs no q values: the name anywhere in the list is enough.
      if (Lower(value).find("application/openmetrics-text") != std::string::npos)
        request.WantsOpenMetrics = true;
    }
  }
  if (!http10 && !host) return TState::Bad;
  // The body stays unread, so on an open connection its bytes would be taken for the next request.
  if (request.HasBody) request.KeepAlive = false;
  return TState::Complete;
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Error";
  }
}

THttpAnswer Answer(int status, const std::string& type, const std::string& body, bool close,
                   bool head = false, const char* extra = nullptr) {
  THttpAnswer a;
  a.Status = status;
  a.Close = close;
  a.Bytes = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  a.Bytes += "Content-Type: " + type + "\r\n";
  // HEAD reports the size GET would give, though the body is left off below.
  a.Bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (extra != nullptr) a.Bytes += std::string(extra) + "\r\n";
  if (close) a.Bytes += "Connection: close\r\n";
  a.Bytes += "\r\n";
  if (!head) a.Bytes += body;
  return a;
}

constexpr const char* kPlain = "text/plain; charset=utf-8";

}  // namespace

void THttpRequestReader::Feed(std::string_view bytes) {
  // With 8000 bytes held there is room for 192; of 500 arriving, 308 are dropped and FOverflow
  // stays set for good.
  const std::size_t room = kMaxRequest - std::min(FBuffer.size(), kMaxRequest);
  if (bytes.size() > room) FOverflow = true;
  FBuffer.append(bytes.substr(0, room));
}

THttpRequestReader::TState THttpRequestReader::Next() {
  // Empty lines before a request are let go, as HTTP asks.
  const std::size_t start = FBuffer.find_first_not_of("\r\n");
  if (start == std::string::npos) {
    // Drops the blank lines so that they take no room from the request to come.
    FBuffer.clear();
    return FOverflow ? TState::TooLarge : TState::NeedMore;
  }
  FBuffer.erase(0, start);
  // end is the LF of the last header line, after the first byte past the blank line: for
  // "a\r\n\r\n" they are 2 and 5.
  std::size_t end = std::string::npos, after = 0;
  for (std::size_t at = FBuffer.find('\n'); at != std::string::npos;
       at = FBuffer.find('\n', at + 1)) {
    if (at + 1 < FBuffer.size() && FBuffer[at + 1] == '\n') {
      end = at, after = at + 2;
      break;
    }
    if (at + 2 < FBuffer.size() && FBuffer[at + 1] == '\r' && FBuffer[at + 2] == '\n') {
      end = at, after = at + 3;
      break;
    }
  }
  if (end == std::string::npos)
    return FOverflow || FBuffer.size() >= kMaxRequest ? TState::TooLarge : TState::NeedMore;
  const TState state = ParseHead(std::string_view(FBuffer).substr(0, end), FRequest);
  // Comes after ParseHead, whose views point into FBuffer; FRequest holds copies.
  FBuffer.erase(0, after);
  // Bytes were left off after this request: what follows it cannot be read.
  if (FOverflow) FRequest.KeepAlive = false;
  return state;
}

THttpAnswer AnswerRequest(const THttpRequest& request, const TMetricsTextSource& text) {
  const bool head = request.Method == "HEAD";
  const bool close = !request.KeepAlive;
  // The path is checked before the method, so a POST elsewhere gets 404, not 405.
  if (request.Path != "/metrics")
    return Answer(404, kPlain, "Only /metrics is served here.\n", close, head);
  if (request.Method != "GET" && !head)
    return Answer(405, kPlain, "Only GET and HEAD are allowed.\n", close, false,
                  "Allow: GET, HEAD");
  const TMetricsFormat format =
      request.WantsOpenMetrics ? TMetricsFormat::OpenMetrics : TMetricsFormat::Prometheus;
  std::string body;
  try {
    body = text(format);
  } catch (const std::exception&) {
    return Answer(503, kPlain, "The traffic history cannot be read now.\n", close, head);
  }
  return Answer(
      200, format == TMetricsFormat::OpenMetrics ? kOpenMetricsContentType : kPrometheusContentType,
      body, close, head);
}

THttpAnswer AnswerRefusal(THttpRequestReader::TState state) {
  // Bad takes the 400 at the end, and so would NeedMore or Complete, so the caller must have dealt
  // with those first.
  const int status = state == TState::TooLarge ? 431 : state == TState::BadVersion ? 505 : 400;
  return Answer(status, kPlain, std::string(Reason(status)) + "\n", true);
}

THttpAnswer AnswerBusy() {
  return Answer(503, kPlain, "Too many connections.\n", true);
}
