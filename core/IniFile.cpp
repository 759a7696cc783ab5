// SPDX-License-Identifier: MIT
#include "core/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/Error.h"
#include "core/FileReplace.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kSpace = " \t\r\v\f";
constexpr std::size_t npos = std::string::npos;

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kSpace);
  if (first == npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

int DigitValue(char c, int base) {
  int d = 99;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d < base ? d : -1;
}

// Decimal with an optional sign, or hexadecimal after "0x"/"0X" (only with
// something after it) or "$". Hexadecimal up to 0xFFFFFFFF wraps into the
// negative range as a 32-bit two's complement value.
// decimalLimit: the largest magnitude decimal may have, as the positive
// maximum of the type (the negative minimum is one more).
bool ParseInteger(std::string_view s, std::uint64_t decimalLimit, std::int64_t& out) {
  int base = 10;
  bool negative = false;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : decimalLimit + (negative ? 1 : 0);
  std::uint64_t v = 0;
  for (char c : s) {
    const int d = DigitValue(c, base);
    if (d < 0) return false;
    // Checked before the product, which could pass 64 bits.
    if (v > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
      return false;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  if (base == 16) {
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  } else {
    out = negative ? static_cast<std::int64_t>(0u - v) : static_cast<std::int64_t>(v);
  }
  return true;
}

bool ParseInt32(std::string_view s, std::int32_t& out) {
  std::int64_t value = 0;
  if (!ParseInteger(s, INT32_MAX, value)) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

TIniFile::TLine TIniFile::ParseLine(std::size_t at, std::size_t length) const {
  const std::string_view line = std::string_view(FText).substr(at, length);
  TLine result;
  result.At = static_cast<std::uint32_t>(at);
  result.Length = static_cast<std::uint32_t>(length);
  // A part of line as a range of FText (an empty part sits at from).
  const auto place = [&](std::string_view part, std::size_t from, std::uint32_t& partAt,
                         std::uint32_t& partLength) {
    partAt =
        static_cast<std::uint32_t>(part.empty() ? at + from : at + (part.data() - line.data()));
    partLength = static_cast<std::uint32_t>(part.size());
  };
  const std::string_view text = Trim(line);
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == npos) return result;
    result.Kind = TLine::TKind::Section;
    place(Trim(text.substr(1, close - 1)), 0, result.NameAt, result.NameLength);
  } else if (!text.empty() && text.front() != ';') {
    const std::size_t eq = line.find('=');
    if (eq == npos || Trim(line.substr(0, eq)).empty()) return result;
    result.Kind = TLine::TKind::Key;
    place(Trim(line.substr(0, eq)), 0, result.NameAt, result.NameLength);
    // The value starts at its first character after the spacing; a rewrite
    // keeps everything before it.
    std::size_t valueAt = line.find_first_not_of(kSpace, eq + 1);
    if (valueAt == npos) valueAt = line.size();
    place(Trim(line.substr(valueAt)), valueAt, result.ValueAt, result.ValueLength);
  }
  return result;
}

TIniFile::TLine TIniFile::AddLine(std::string_view line) {
  const std::size_t at = FText.size();
  FText.append(line);
  return ParseLine(at, line.size());
}

TIniFile TIniFile::FromText(std::string_view text) {
  TIniFile ini;
  if (text.starts_with(kBom)) {
    ini.FBom = true;
    text.remove_prefix(kBom.size());
  }
  // Offsets are 32 bits; no file the program reads comes near that.
  if (text.size() > std::numeric_limits<std::uint32_t>::max() / 2) return ini;
  const std::size_t firstEnd = text.find('\n');
  ini.FCrlf = firstEnd != npos && firstEnd > 0 && text[firstEnd - 1] == '\r';
  ini.FFinalNewline = !text.empty() && text.back() == '\n';
  ini.FText.assign(text);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == npos) end = text.size();
    std::size_t length = end - at;
    if (length > 0 && text[end - 1] == '\r') --length;
    TLine line = ini.ParseLine(at, length);
    // A run of lines that are neither sections nor keys is kept as one.
    if (line.Kind == TLine::TKind::Other && !ini.FLines.empty() &&
        ini.FLines.back().Kind == TLine::TKind::Other) {
      ini.FLines.back().Length = static_cast<std::uint32_t>(at + length - ini.FLines.back().At);
    } else {
      ini.FLines.push_back(line);
    }
    at = end + 1;
  }
  ini.FLines.shrink_to_fit();
  return ini;
}

namespace {

// Reads a whole regular file of at most kMaxIniFileBytes. O_NONBLOCK keeps a
// FIFO from blocking the open; the size is checked before and while reading,
// so a file that grows (or lies about its size) is refused all the same.
TIniRead ReadRegularFile(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? TIniRead::Absent : TIniRead::Unreadable;
  struct stat st {};
  TIniRead result = TIniRead::Read;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = TIniRead::Unreadable;
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxIniFileBytes) {
    result = TIniRead::TooLarge;
  } else {
    text.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buffer[65536];
  while (result == TIniRead::Read) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = TIniRead::Unreadable;
    if (n <= 0) break;
    if (text.size() + static_cast<std::size_t>(n) > kMaxIniFileBytes) result = TIniRead::TooLarge;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (result != TIniRead::Read) text.clear();
  return result;
}

}  // namespace

TIniFile TIniFile::Open(const std::string& path, TIniRead* result) {
  // Anything that is not a readable regular file reads as empty.
  std::string text;
  const TIniRead read = ReadRegularFile(path, text);
  if (result != nullptr) *result = read;
  return read == TIniRead::Read ? FromText(text) : TIniFile();
}

TIniFile TIniFile::OpenForUpdate(const std::string& path) {
  std::string text;
  switch (ReadRegularFile(path, text)) {
    case TIniRead::Read:
      return FromText(text);
    case TIniRead::Absent:
      return {};
    case TIniRead::TooLarge:
      throw EZDError(kIniTooLargeMessage, {path});
    case TIniRead::Unreadable:
    case TIniRead::Foreign:
      break;
  }
  // Something is there that could not be read: writing would replace it with
  // a file that lacks whatever it held.
  throw EZDError(kFileWriteMessage, {path});
}

std::size_t TIniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    if (FLines[i].Kind == TLine::TKind::Section && SameName(Name(FLines[i]), section)) return i;
  }
  return npos;
}

std::size_t TIniFile::FindKey(std::size_t sectionAt, std::string_view key) const {
  for (std::size_t i = sectionAt + 1; i < FLines.size(); ++i) {
    if (FLines[i].Kind == TLine::TKind::Section) break;
    if (FLines[i].Kind == TLine::TKind::Key && SameName(Name(FLines[i]), key)) return i;
  }
  return npos;
}

// Like Windows, only the first section of a name is looked at, and in it
// the first key of a name.
bool TIniFile::HasKey(std::string_view section, std::string_view key) const {
  return Find(section, key) != nullptr;
}

const TIniFile::TLine* TIniFile::Find(std::string_view section, std::string_view key) const {
  const std::size_t s = FindSection(section);
  if (s == npos) return nullptr;
  const std::size_t k = FindKey(s, key);
  return k == npos ? nullptr : &FLines[k];
}

namespace {

// Windows reads a value wrapped in one pair of matching quotes without them,
// so files written by hand on Windows read the same here.
std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  const TLine* line = Find(section, key);
  return std::string(line != nullptr ? Unquoted(Value(*line)) : defaultValue);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t defaultValue) const {
  const TLine* line = Find(section, key);
  std::int32_t value = 0;
  return line != nullptr && ParseInt32(Unquoted(Value(*line)), value) ? value : defaultValue;
}

std::int64_t TIniFile::ReadInt64(std::string_view section, std::string_view key,
                                 std::int64_t defaultValue) const {
  const TLine* line = Find(section, key);
  std::int64_t value = 0;
  return line != nullptr && ParseInteger(Unquoted(Value(*line)), INT64_MAX, value) ? value
                                                                                   : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // A line break in a value would start new lines of the file (a forged
  // section or key): only the first line is written, as it would be read.
  value = value.substr(0, value.find_first_of("\r\n"));

  const std::size_t s = FindSection(section);
  if (s == npos) {
    FLines.push_back(AddLine("[" + std::string(section) + "]"));
    FLines.push_back(AddLine(std::string(key) + "=" + std::string(value)));
    FFinalNewline = true;
    return;
  }
  const std::size_t k = FindKey(s, key);
  if (k != npos) {
    // Keep the key's spelling and the spacing up to the value.
    const TLine& line = FLines[k];
    FLines[k] = AddLine(std::string(FText, line.At, line.ValueAt - line.At) + std::string(value));
    return;
  }
  std::size_t at = s + 1;
  for (std::size_t i = s + 1; i < FLines.size() && FLines[i].Kind != TLine::TKind::Section; ++i) {
    if (FLines[i].Kind == TLine::TKind::Key) at = i + 1;
  }
  if (at == FLines.size()) FFinalNewline = true;
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(at),
                AddLine(std::string(key) + "=" + std::string(value)));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::string TIniFile::Text() const {
  const std::string_view eol = FCrlf ? "\r\n" : "\n";
  std::string text(FBom ? kBom : std::string_view());
  text.reserve(FText.size() + FLines.size() * eol.size());
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    std::string_view raw = Raw(FLines[i]);
    // A run of other lines: each line end written as the file's.
    for (std::size_t end; (end = raw.find('\n')) != npos; raw.remove_prefix(end + 1)) {
      text += raw.substr(0, end > 0 && raw[end - 1] == '\r' ? end - 1 : end);
      text += eol;
    }
    text += raw;
    if (i + 1 < FLines.size() || FFinalNewline) text += eol;
  }
  return text;
}

void TIniFile::SaveAs(const std::string& path) const {
  if (!ReplaceFileContents(path, Text())) throw EZDError(kFileWriteMessage, {path});
}
