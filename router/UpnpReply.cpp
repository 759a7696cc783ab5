// SPDX-License-Identifier: MIT
#include "router/UpnpReply.h"

#include <miniupnpc/upnpreplyparse.h>

namespace {

// Null, as for a fault without errorDescription, gives an empty string. Each byte outside
// printable ASCII becomes its own '?', so cutting at 128 bytes cannot leave half a UTF-8
// character.
std::string Bounded(const char* text) {
  if (text == nullptr) return {};
  std::string out(text);
  if (out.size() > 128) out.resize(128);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  return out;
}

}  // namespace

std::optional<std::uint64_t> ParseUpnpCounter(std::string_view text) {
  // IGDs pad with blanks now and then.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // 20 digits is the length of the largest 64-bit value; leading zeros count towards it.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, as the product could wrap unseen. After 1844674407370955161 a
    // digit 5 still fits, exactly UINT64_MAX, while a 6 lowers the limit to 1844674407370955160
    // and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Sets either Value or Fault, never both. The named element comes first, and errorCode is looked
// at only without it.
TUpnpValue ReadUpnpReply(std::string_view reply, const char* name) {
  TUpnpValue out;
  if (reply.size() > kMaxUpnpReply) {
    out.Fault = EZDError(ZD_TRANSLATE_NOOP("EZDError", "ルーターの UPnP の応答が長すぎます"), {});
    return out;
  }
  NameValueParserData data{};
  ParseNameValue(reply.data(), static_cast<int>(reply.size()), &data);
  if (const char* value = GetValueFromNameValueList(&data, name); value != nullptr) {
    out.Value = ParseUpnpCounter(value);
    if (!out.Value)
      out.Fault = EZDError(
          ZD_TRANSLATE_NOOP("EZDError", "ルーターの UPnP の応答 %1 はカウンターではありません"),
          {Bounded(value)});
  } else if (const char* code = GetValueFromNameValueList(&data, "errorCode"); code != nullptr) {
    const char* text = GetValueFromNameValueList(&data, "errorDescription");
    out.Fault =
        EZDError(ZD_TRANSLATE_NOOP("EZDError", "ルーターが UPnP のエラー %1 を返しました: %2"),
                 {Bounded(code), Bounded(text)});
  } else {
    out.Fault =
        EZDError(ZD_TRANSLATE_NOOP("EZDError", "ルーターの UPnP の応答に %1 がありません"), {name});
  }
  // value, code and text point into this list, so it is cleared only once the result is built.
  ClearNameValueList(&data);
  return out;
}
