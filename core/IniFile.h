#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"

// "%1" stands for the path of the file that could not be written.
inline constexpr const char* kFileWriteMessage =
    ZD_TRANSLATE_NOOP("EZDError", "ファイル %1 に書き込めません");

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
  // Reads the file at path; an absent or unreadable file reads as empty.
  // Never creates a file.
  static TIniFile Open(const std::string& path);
  // Reads the file at path before keys are written back to it: an absent
  // file reads as empty, but one that exists and cannot be read throws
  // EZDError naming it, so that saving never replaces what it could not read.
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
  // An integer that is true when not 0; the default reads as 1 or 0.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  // Replaces the key's value in place, or appends the key to its section
  // (appending the section when it does not exist). The key goes after the
  // section's last key line. A value is written up to its first line break,
  // so it can never add lines to the file.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // The whole file as text, as it will be written: with the byte-order mark
  // and line ends the file had (new files: LF, no mark).
  std::string Text() const;
  // Writes Text() to a temporary file in the same folder and renames it over
  // path (over the file it links to, when path is a link), so the old file
  // stays whole if anything fails. Throws EZDError
  // naming the file on failure.
  void SaveAs(const std::string& path) const;

 private:
  struct TLine {
    std::string Raw;          // the line as read or written, without line end
    std::string Section;      // for a section header line: its name
    std::string Key;          // for a key line: its name
    std::string Value;        // for a key line: its value, trimmed
    std::size_t ValueAt = 0;  // for a key line: where the value starts in Raw
    enum class TKind { Other, Section, Key } Kind = TKind::Other;
  };
  static TLine ParseLine(std::string line);
  // The first section of that name, as an index into FLines, or npos.
  std::size_t FindSection(std::string_view section) const;
  // The first key of that name in the section that starts at sectionAt, or npos.
  std::size_t FindKey(std::size_t sectionAt, std::string_view key) const;
  const TLine* Find(std::string_view section, std::string_view key) const;

  std::vector<TLine> FLines;
  bool FCrlf = false;
  bool FBom = false;
  bool FFinalNewline = false;  // whether the last line had a line end
};
