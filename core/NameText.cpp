// SPDX-License-Identifier: MIT
#include "core/NameText.h"

#include <cstdint>

namespace {

// Turns names kept as raw bytes into text and back. Escaped walks a name with Utf8Sequence, copies
// well-formed sequences and writes control characters and stray bytes through AppendEscape;
// PrintableName and SettingsNameText both build on it, the latter doubling backslashes where
// needed. SettingsNameBytes undoes the settings form in one pass.
constexpr char kHex[] = "0123456789abcdef";

void AppendEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

bool IsControl(std::uint32_t point) {
  return point < 0x20 || (point >= 0x7f && point <= 0x9f);
}

std::string Escaped(std::string_view name, bool backslash) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    std::uint32_t point = 0;
    const std::size_t length = Utf8Sequence(name, point);
    if (length == 0 || IsControl(point)) {
      // A malformed start gives up one byte only, so the text after it is still recognised: bytes
      // E9 41 become "\xe9A". A control character is escaped whole: U+0085 becomes "\xc2\x85".
      for (std::size_t i = 0; i < (length == 0 ? 1 : length); ++i)
        AppendEscape(out, static_cast<unsigned char>(name[i]));
      name.remove_prefix(length == 0 ? 1 : length);
      continue;
    }
    // Undoubled, a name that really holds the four characters \x41 would be read back as "A".
    if (backslash && point == '\\') out += '\\';
    out.append(name.substr(0, length));
    name.remove_prefix(length);
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PrintableName(std::string_view name) {
  return Escaped(name, false);
}

std::string SettingsNameText(std::string_view name) {
  const std::string printable = PrintableName(name);
  // Only a name that needs escapes gets its backslashes doubled: plain
  // names are written as older versions wrote them.
  if (printable == name && name.find('\\') == std::string_view::npos) return printable;
  return Escaped(name, true);
}

std::string SettingsNameBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      // Both backslashes are used up here, so the second cannot start a \xHH escape.
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
               HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The text must not be empty, as its first byte is read unchecked. When 0 is returned, point may
// hold a partial value and must not be used.
std::size_t Utf8Sequence(std::string_view text, std::uint32_t& point) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = b(0);
  std::size_t length = 0;
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    point = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    point = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    point = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xc0) != 0x80) return 0;
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    point = (point << 6) | (b(i) & 0x3fu);
  }
  // Overlong forms, surrogates and points past U+10FFFF are no UTF-8.
  const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  // E0 80 AF, for example, decodes to 0x2F, below the 0x800 that three bytes need, and is refused.
  if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return 0;
  return length;
}
