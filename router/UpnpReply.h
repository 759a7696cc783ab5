// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What this program takes from an IGD's SOAP answer itself: the one value
// named (the XML read by miniupnpc's parser), as a counter. Outside input:
// an answer past kMaxUpnpReply, a value that is not decimal digits or does
// not fit 64 bits, or a SOAP fault give none. No Qt.
inline constexpr std::size_t kMaxUpnpReply = 64 * 1024;

// The decimal counter of text: digits only, at most 20, within 64 bits.
std::optional<std::uint64_t> ParseUpnpCounter(std::string_view text);

struct TUpnpValue {
  std::optional<std::uint64_t> Value;
  std::string Fault;  // the UPnP error code and text of a fault; "" for none
};
// The named element's counter in a whole SOAP answer (body included).
TUpnpValue ReadUpnpReply(std::string_view reply, const char* name);
