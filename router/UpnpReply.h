// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Error.h"

// What this program takes from an IGD's SOAP answer itself: the one value
// named (the XML read by miniupnpc's parser), as a counter. Outside input:
// an answer past kMaxUpnpReply, a value that is not decimal digits or does
// not fit 64 bits, or a SOAP fault give none. No Qt.
inline constexpr std::size_t kMaxUpnpReply = 64 * 1024;

// The decimal counter of text: digits only, at most 20, within 64 bits.
std::optional<std::uint64_t> ParseUpnpCounter(std::string_view text);

struct TUpnpValue {
  std::optional<std::uint64_t> Value;
  // Why there is none: a ZD_TRANSLATE_NOOP("EZDError", ...) message, the
  // router's own texts in it bounded and made printable.
  std::optional<EZDError> Fault;
};
// The named element's counter in a whole SOAP answer (body included).
TUpnpValue ReadUpnpReply(std::string_view reply, const char* name);
