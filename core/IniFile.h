// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"

// "%1" stands for the path of the file that could not be written.
inline constexpr const char* kFileWriteMessage =
    ZD_TRANSLATE_NOOP("EZDError", "ファイル %1 に書き込めません");
// "%1" stands for the path of a file refused for its size.
inline constexpr const char* kIniTooLargeMessage =
    ZD_TRANSLATE_NOOP("EZDError", "ファイル %1 は大きすぎるため読み込めません");

// No INI file the program reads is anywhere near this; a larger one is
// refused unread, as it would take hundreds of times its size in memory.
inline constexpr std::size_t kMaxIniFileBytes = 1024 * 1024;

// How reading a file went.
enum class TIniRead {
  Read,        // a regular file, read whole
  Absent,      // nothing at the path (ENOENT, ENOTDIR)
  Unreadable,  // something is there that could not be read (EACCES, EIO, a folder, a FIFO)
  TooLarge,    // a file over kMaxIniFileBytes, refused
  Foreign,     // a link, file or folder of another user (not root), not followed
};

// An INI file as Windows reads and writes them: [sections], key=value lines,
// section and key names matched ignoring ASCII case, white space around
// values ignored, UTF-8 with or without a byte-order mark, LF or CRLF.
// Writing keeps other sections, other keys, comments and the file's order.
// Of duplicate sections or keys the first one is read and written, as on
// Windows. Only lines starting with ";" are comments.
class TIniFile {
 public:
  TIniFile() = default;
  // Parses text; never fails (lines that are neither a section nor a key are
  // kept as they are and otherwise ignored).
  static TIniFile FromText(std::string_view text);
  // Reads the file at path; an absent, unreadable or too large file reads as
  // empty, and result (when given) tells which. Never creates a file.
  static TIniFile Open(const std::string& path, TIniRead* result = nullptr);
  // Reads the file at path before keys are written back to it: an absent
  // file reads as empty, but one that exists and cannot be read (or is too
  // large) throws EZDError naming it, so that saving never replaces what it
  // could not read.
  static TIniFile OpenForUpdate(const std::string& path);

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // A 32-bit integer in decimal with an optional sign, or hexadecimal after
  // "0x", "0X" or "$"; a missing key or a value that is not wholly a number
  // gives defaultValue. Hexadecimal above 0x7FFFFFFF up to 0xFFFFFFFF reads
  // as the 32-bit two's complement; decimal outside the 32-bit range, or
  // hexadecimal above 0xFFFFFFFF, gives defaultValue.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t defaultValue) const;
  // As ReadInteger, with decimal over the whole 64-bit range (hexadecimal
  // reads as there, a 32-bit value).
  std::int64_t ReadInt64(std::string_view section, std::string_view key,
                         std::int64_t defaultValue) const;
  // An integer that is true when not 0; the default reads as 1 or 0.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
  // Whether the section holds the key at all.
  bool HasKey(std::string_view section, std::string_view key) const;

  // Replaces the key's value in place, or appends the key to its section
  // (appending the section when it does not exist). The key goes after the
  // section's last key line. A value is written up to its first line break,
  // so it can never add lines to the file.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int64_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // The whole file as text, as it will be written: with the byte-order mark
  // and line ends the file had (new files: LF, no mark).
  std::string Text() const;
  // Replaces the file at path with Text(), whole or not at all, keeping what
  // the old file carried (see ReplaceFileContents). Throws EZDError naming
  // the file on failure, the old file then as it was.
  void SaveAs(const std::string& path) const;

 private:
  // One line of the file, or a run of lines that are neither a section nor
  // a key (blank lines, comments), as ranges of FText. Lines are small so a
  // file of blank lines or short keys costs little more than its own size.
  struct TLine {
    enum class TKind : std::uint8_t { Other, Section, Key };
    std::uint32_t At = 0;  // the text, without the line end after it
    std::uint32_t Length = 0;
    std::uint32_t NameAt = 0;  // a section's or a key's name
    std::uint32_t NameLength = 0;
    std::uint32_t ValueAt = 0;  // a key's value, trimmed
    std::uint32_t ValueLength = 0;
    TKind Kind = TKind::Other;
  };
  // Appends line (without a line end) to FText and parses it.
  TLine AddLine(std::string_view line);
  // Parses the line FText[at, at + length).
  TLine ParseLine(std::size_t at, std::size_t length) const;
  std::string_view Slice(std::uint32_t at, std::uint32_t length) const {
    return std::string_view(FText).substr(at, length);
  }
  std::string_view Raw(const TLine& line) const { return Slice(line.At, line.Length); }
  std::string_view Name(const TLine& line) const { return Slice(line.NameAt, line.NameLength); }
  std::string_view Value(const TLine& line) const { return Slice(line.ValueAt, line.ValueLength); }
  // The first section of that name, as an index into FLines, or npos.
  std::size_t FindSection(std::string_view section) const;
  // The first key of that name in the section that starts at sectionAt, or npos.
  std::size_t FindKey(std::size_t sectionAt, std::string_view key) const;
  const TLine* Find(std::string_view section, std::string_view key) const;

  // The text as read, then every line written since, each once.
  std::string FText;
  std::vector<TLine> FLines;
  bool FCrlf = false;
  bool FBom = false;
  bool FFinalNewline = false;  // whether the last line had a line end
};
