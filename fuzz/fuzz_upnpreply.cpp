// SPDX-License-Identifier: MIT
// Any bytes an IGD sends back must give a counter or a fault, never a
// crash, and a counter only where the value was all digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "router/UpnpReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"NewTotalBytesReceived", "NewTotalBytesSent"}) {
    const TUpnpValue v = ReadUpnpReply(reply, name);
    if (v.Value.has_value() == v.Fault.has_value()) std::abort();
    // The router's own texts in the message are cut short.
    if (v.Fault && std::string_view(v.Fault->what()).size() > 400) std::abort();
  }
  if (const auto n = ParseUpnpCounter(reply);
      n && reply.find_first_not_of("0123456789 \t") != std::string_view::npos)
    std::abort();
  return 0;
}
