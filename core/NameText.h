// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Interface names are the kernel's bytes: any byte but '/', ':', NUL and
// white space, UTF-8 or not. They are kept and matched as bytes; these turn
// them into text. No Qt.

// The name as UTF-8 text to show: bytes that are not UTF-8 and control
// characters (C0, DEL, C1) written as \xHH, so that a terminal, a JSON
// reader or a window shows what is there and obeys nothing in it.
std::string PrintableName(std::string_view name);

// The name as a settings value, read back by SettingsNameBytes to the same
// bytes: what PrintableName escapes, and a backslash (as \\), written as
// escapes; a name that needs none is written as it is.
std::string SettingsNameText(std::string_view name);
// The reverse: \xHH and \\ read as the bytes they stand for; any other
// backslash is itself (values of older versions).
std::string SettingsNameBytes(std::string_view text);

// The length of the well-formed UTF-8 sequence at the start of text (0:
// none: a stray byte, an overlong form, a surrogate, a point past
// U+10FFFF, or a sequence cut short) and the code point it holds.
std::size_t Utf8Sequence(std::string_view text, std::uint32_t& point);
