// SPDX-License-Identifier: MIT
// Any bytes, in pieces of any size, must read without a crash, never hold
// more than one request's worth, and be answered with a well-formed status
// line; an answer that closes ends the connection, as the endpoint does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "metrics/HttpRequestReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the pieces' size, as reads off a socket vary.
  const std::size_t piece = 1 + data[0] % 64 * (data[0] > 200 ? 200 : 1);
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  THttpRequestReader reader;
  const TMetricsTextSource text = [](TMetricsFormat) { return std::string("zindrel_up 1\n"); };
  while (!rest.empty()) {
    const std::string_view bytes = rest.substr(0, std::min(piece, reader.Room()));
    rest.remove_prefix(bytes.size());
    reader.Feed(bytes);
    if (reader.Held() > THttpRequestReader::kMaxRequest) __builtin_trap();
    for (;;) {
      const THttpRequestReader::TState state = reader.Next();
      if (state == THttpRequestReader::TState::NeedMore) break;
      const THttpAnswer answer = state == THttpRequestReader::TState::Complete
                                     ? AnswerRequest(reader.Request(), text)
                                     : AnswerRefusal(state);
      if (answer.Bytes.rfind("HTTP/1.1 ", 0) != 0 || answer.Status < 200 || answer.Status > 599)
        __builtin_trap();
      if (state != THttpRequestReader::TState::Complete && !answer.Close) __builtin_trap();
      if (answer.Close) return 0;
    }
    if (bytes.empty()) return 0;
  }
  return 0;
}
