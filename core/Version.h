// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Reading the Windows version information block (VS_VERSIONINFO) of an
// executable: an ELF file carries it in its ".zindrel_version" section, a
// Windows PE file as its version resource. Every read is bounds-checked, so a
// damaged block reads as one without the field or without a translation.

// The section of an ELF executable that holds its version block.
inline constexpr std::string_view VersionSectionName = ".zindrel_version";

// The twelve standard keys of a string table, by field index.
inline constexpr std::size_t VersionKeyCount = 12;
extern const std::string_view VersionKeys[VersionKeyCount];

// Reads one field of the version block of the file at fileName into value.
// index chooses the key (0 to 11; another index finds nothing). A file
// without a block, or one that cannot be read, and a field the block does
// not hold leave value unchanged. Throws EZDError ("情報の取得に失敗しました")
// when the block has no translation table.
void GetVersionString(const std::string& fileName, std::uint8_t index, std::string& value);

// The same over the bytes of a whole file.
void GetVersionStringFromImage(std::span<const std::uint8_t> image, std::uint8_t index,
                               std::string& value);

// The version block inside a file's bytes; empty when the file is neither
// an ELF nor a PE file, or carries no block.
std::span<const std::uint8_t> FindVersionBlock(std::span<const std::uint8_t> image);

// A value found in a version block. Length is what the Windows version
// library reports: characters for a text value, bytes for a binary one.
struct TVersionValue {
  std::span<const std::uint8_t> Data;
  std::uint32_t Length = 0;
  bool Text = false;
};

// The value at path in block, e.g. "\\VarFileInfo\\Translation"; each part
// of the path names a child by its key, ignoring ASCII case, and "\\" alone
// names the fixed part. Empty when the path is not there or the node that
// holds it is damaged.
std::optional<TVersionValue> VerQueryValue(std::span<const std::uint8_t> block,
                                           std::string_view path);
