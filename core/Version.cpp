// SPDX-License-Identifier: MIT
#include "core/Version.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "core/Error.h"

// GetVersionStringFromImage picks a key by its position here, so reordering the names changes what
// an index passed by a caller means.
const std::string_view VersionKeys[VersionKeyCount] = {
    "Comments",     "CompanyName",    "FileDescription", "FileVersion",
    "InternalName", "LegalCopyright", "LegalTrademarks", "OriginalFilename",
    "PrivateBuild", "ProductName",    "ProductVersion",  "SpecialBuild",
};

namespace {

using TBytes = std::span<const std::uint8_t>;

// Little- or big-endian reads that fail instead of reading past the end.
struct TReader {
  TBytes Bytes;
  bool BigEndian = false;

  // Written without offset + length, which could wrap around for huge values taken from a file.
  // The first test keeps the subtraction from going below zero.
  bool Has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= Bytes.size() && length <= Bytes.size() - offset;
  }
  std::optional<std::uint64_t> Read(std::uint64_t offset, unsigned width) const {
    if (!Has(offset, width)) return std::nullopt;
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
      // The bytes 12 34 give 0x1234 when big-endian (shifts 8, 0) and 0x3412 when little-endian
      // (shifts 0, 8).
      const unsigned shift = 8 * (BigEndian ? width - 1 - i : i);
      v |= static_cast<std::uint64_t>(Bytes[offset + i]) << shift;
    }
    return v;
  }
  std::optional<std::uint16_t> U16(std::uint64_t offset) const {
    auto v = Read(offset, 2);
    return v ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*v)) : std::nullopt;
  }
  std::optional<std::uint32_t> U32(std::uint64_t offset) const {
    auto v = Read(offset, 4);
    return v ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v)) : std::nullopt;
  }
  std::optional<std::uint64_t> U64(std::uint64_t offset) const { return Read(offset, 8); }
  // The bytes [offset, offset + length), cut at the end of the data.
  TBytes Slice(std::uint64_t offset, std::uint64_t length) const {
    if (offset >= Bytes.size()) return {};
    const std::uint64_t n = std::min<std::uint64_t>(length, Bytes.size() - offset);
    return Bytes.subspan(offset, n);
  }
};

// ---- ELF: the named section ------------------------------------------------

TBytes FindElfSection(TBytes image) {
  if (image.size() < 16 || image[0] != 0x7F || image[1] != 'E' || image[2] != 'L' ||
      image[3] != 'F')
    return {};
  // Byte 4 is the class (1 for 32-bit, 2 for 64-bit) and byte 5 the byte order (1 little, 2 big).
  // Together they decide the offset, width and order of all header reads below.
  const bool is64 = image[4] == 2;
  if (!is64 && image[4] != 1) return {};
  if (image[5] != 1 && image[5] != 2) return {};
  const TReader r{image, image[5] == 2};

  const auto shoff = is64 ? r.U64(0x28) : r.Read(0x20, 4);
  const auto shentsize = r.U16(is64 ? 0x3A : 0x2E);
  const auto count = r.U16(is64 ? 0x3C : 0x30);
  const auto strndx = r.U16(is64 ? 0x3E : 0x32);
  // Entries may be larger than the standard header, since the file's own entry size is the stride,
  // but a smaller one would make the fields of neighbouring entries overlap.
  const unsigned minEntry = is64 ? 64 : 40;
  if (!shoff || !shentsize || !count || !strndx || *shoff == 0 || *shoff >= image.size() ||
      *shentsize < minEntry)
    return {};
  std::uint64_t shnum = *count;
  std::uint64_t shstrndx = *strndx;

  struct TSection {
    std::uint32_t Name = 0, Type = 0, Link = 0;
    std::uint64_t Offset = 0, Size = 0;
  };
  // Reads header i, or nothing if it does not lie whole within the file. Dividing the space left
  // after the table's start bounds i before it is multiplied, so a huge index cannot wrap; the
  // checks above ensure that the start is inside the file and the divisor is not 0.
  auto section = [&](std::uint64_t i) -> std::optional<TSection> {
    if (i >= (image.size() - *shoff) / *shentsize) return std::nullopt;
    const std::uint64_t at = *shoff + i * *shentsize;
    const auto name = r.U32(at), type = r.U32(at + 4);
    const auto offset = is64 ? r.U64(at + 24) : r.Read(at + 16, 4);
    const auto size = is64 ? r.U64(at + 32) : r.Read(at + 20, 4);
    const auto link = r.U32(at + (is64 ? 40 : 24));
    if (!name || !type || !offset || !size || !link) return std::nullopt;
    return TSection{*name, *type, *link, *offset, *size};
  };

  // Many sections: the real count and string table index sit in section 0.
  if (shnum == 0 || shstrndx == 0xFFFF) {
    const auto first = section(0);
    if (!first) return {};
    if (shnum == 0) shnum = first->Size;
    if (shstrndx == 0xFFFF) shstrndx = first->Link;
  }
  // Checked only now, since both numbers may just have been replaced by those from section 0.
  if (shstrndx >= shnum) return {};
  const auto strtab = section(shstrndx);
  if (!strtab) return {};
  const TBytes names = r.Slice(strtab->Offset, strtab->Size);

  // Ends at the first section header that lies outside the file.
  for (std::uint64_t i = 1; i < shnum; ++i) {
    const auto s = section(i);
    if (!s) return {};
    // This must come before the pointer is formed: a name offset past the string table would point
    // outside it. Such a section is passed over, as is one whose name has no terminator.
    if (s->Name >= names.size()) continue;
    const auto* start = reinterpret_cast<const char*>(names.data()) + s->Name;
    const std::string_view rest(start, names.size() - s->Name);
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos || rest.substr(0, end) != VersionSectionName) continue;
    constexpr std::uint32_t SHT_NOBITS = 8;
    // A section of this type takes up no room in the file, so its offset would lead to unrelated
    // bytes.
    if (s->Type == SHT_NOBITS) return {};
    return r.Slice(s->Offset, s->Size);
  }
  return {};
}

// ---- PE: the first version resource ----------------------------------------

TBytes FindPeVersionResource(TBytes image) {
  const TReader r{image, false};
  if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z') return {};
  const auto pe = r.U32(0x3C);
  // The 24 bytes are the 4-byte signature "PE\0\0" and the 20-byte COFF header, whose fields are
  // read next.
  if (!pe || !r.Has(*pe, 24) || r.U32(*pe) != 0x00004550u) return {};
  const std::uint64_t coff = *pe + 4;
  const auto sectionCount = r.U16(coff + 2);
  const auto optSize = r.U16(coff + 16);
  const std::uint64_t opt = coff + 20;
  const auto magic = r.U16(opt);
  if (!sectionCount || !optSize || !magic) return {};
  std::uint64_t dirs = 0;
  // 0x10B marks PE32 and 0x20B PE32+, whose wider fields push the data directories from 96 to 112.
  // Their count is the 32-bit number just before them.
  if (*magic == 0x10B) {
    dirs = opt + 96;
  } else if (*magic == 0x20B) {
    dirs = opt + 112;
  } else {
    return {};
  }
  const auto dirCount = r.U32(dirs - 4);
  constexpr unsigned ResourceDirectory = 2;
  // The resource entry is the third of 8 bytes each, so the optional header must reach at least 24
  // bytes past the start of the directories.
  if (!dirCount || *dirCount <= ResourceDirectory ||
      dirs + 8 * (ResourceDirectory + 1) > opt + *optSize)
    return {};
  const auto rsrcRva = r.U32(dirs + 8 * ResourceDirectory);
  if (!rsrcRva || *rsrcRva == 0) return {};

  // Maps an address of the loaded image onto the file: the bytes from there
  // to the end of its section's data.
  const std::uint64_t sections = opt + *optSize;
  auto map = [&](std::uint32_t rva) -> TBytes {
    for (unsigned i = 0; i < *sectionCount; ++i) {
      const std::uint64_t at = sections + 40ull * i;
      const auto va = r.U32(at + 12), rawSize = r.U32(at + 16), rawOffset = r.U32(at + 20);
      if (!va || !rawSize || !rawOffset) return {};
      // With a section at address 0x5000 and file offset 0x1200, address 0x5010 maps to file
      // offset 0x1210. An address beyond the section's raw data has no bytes in the file and does
      // not match.
      if (rva >= *va && rva - *va < *rawSize)
        return r.Slice(std::uint64_t{*rawOffset} + (rva - *va), *rawSize - (rva - *va));
    }
    return {};
  };
  const TBytes rsrc = map(*rsrcRva);
  const TReader res{rsrc, false};

  // Type RT_VERSION, then the first name, then the first language.
  constexpr std::uint32_t RT_VERSION = 16, SubdirectoryBit = 0x80000000u;
  std::uint32_t dir = 0;
  // Level 0 looks for the version type among the entries; levels 1 and 2 take their first entry. A
  // read past the resource data ends the search, whatever count the directory claims.
  for (int level = 0; level < 3; ++level) {
    const auto named = res.U16(dir + 12), ids = res.U16(dir + 14);
    if (!named || !ids) return {};
    const unsigned count = unsigned{*named} + *ids;
    std::optional<std::uint32_t> target;
    for (unsigned i = 0; i < count && !target; ++i) {
      const auto name = res.U32(dir + 16 + 8ull * i), to = res.U32(dir + 20 + 8ull * i);
      if (!name || !to) return {};
      if (level > 0 || *name == RT_VERSION) target = *to;
    }
    if (!target) return {};
    const bool isDir = (*target & SubdirectoryBit) != 0;
    // The first two levels must lead to another directory and the third to a data entry; anything
    // else is refused before the offset is followed.
    if (isDir != (level < 2)) return {};
    dir = *target & ~SubdirectoryBit;
  }
  // Directory offsets count from the start of the resources, but a data entry holds an address of
  // the loaded image, hence the second use of map.
  const auto dataRva = res.U32(dir), dataSize = res.U32(dir + 4);
  if (!dataRva || !dataSize) return {};
  const TBytes data = map(*dataRva);
  return data.first(std::min<std::size_t>(data.size(), *dataSize));
}

// ---- The version block -----------------------------------------------------

constexpr std::uint64_t Align4(std::uint64_t v) {
  // Rounds up to a multiple of 4: 6 becomes 8, and 8 stays 8.
  return (v + 3) & ~std::uint64_t{3};
}

// One node: wLength, wValueLength, wType, a NUL-terminated UTF-16 key, the
// value and the children, each part 32-bit aligned from the block's start.
struct TNode {
  std::uint64_t Start = 0, End = 0;  // End cut at the parent's end
  std::uint16_t ValueLength = 0;
  bool Text = false;
  std::uint64_t KeyStart = 0, KeyChars = 0;
  std::uint64_t ValueStart = 0, ValueBytes = 0;
  // When false, ChildrenStart is set to End, so a search below this node finds nothing.
  bool ValueFits = false;
  std::uint64_t ChildrenStart = 0;
  std::uint64_t Next = 0;  // where the next sibling starts
};

// Reads the node at start; limit is the end of its parent, or of the block for the root. The
// length must cover the 6-byte header, which also puts Next beyond start, so a walk over siblings
// always advances.
std::optional<TNode> ReadNode(const TReader& r, std::uint64_t start, std::uint64_t limit) {
  const auto length = r.U16(start), valueLength = r.U16(start + 2), type = r.U16(start + 4);
  if (!length || !valueLength || !type || *length < 6 || start + 6 > limit) return std::nullopt;
  TNode n;
  n.Start = start;
  n.End = std::min<std::uint64_t>(start + *length, limit);
  n.Next = Align4(start + *length);
  n.ValueLength = *valueLength;
  n.Text = *type == 1;
  n.KeyStart = start + 6;
  std::uint64_t at = n.KeyStart;
  for (;; at += 2) {
    // A key with no terminator before the node's end makes the whole node invalid. Once this loop
    // succeeds, every key character is known to be readable.
    if (at + 2 > n.End) return std::nullopt;
    if (r.U16(at) == 0) break;
  }
  n.KeyChars = (at - n.KeyStart) / 2;
  n.ValueStart = Align4(at + 2);
  // A text of 5 characters takes 10 bytes; a binary value of 5 takes 5.
  n.ValueBytes = n.Text ? 2ull * *valueLength : *valueLength;
  n.ValueFits = n.ValueStart <= n.End && n.ValueBytes <= n.End - n.ValueStart;
  n.ChildrenStart = n.ValueFits ? Align4(n.ValueStart + n.ValueBytes) : n.End;
  return n;
}

// Compares without regard to the case of ASCII letters. The reads are dereferenced unchecked
// because ReadNode has already gone over the whole key.
bool KeyIs(const TReader& r, const TNode& n, std::string_view name) {
  if (n.KeyChars != name.size()) return false;
  auto fold = [](unsigned c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (fold(*r.U16(n.KeyStart + 2 * i)) != fold(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

std::string Utf16ToUtf8(TBytes data, std::size_t maxChars) {
  std::string out;
  // Appends one code point as one to four UTF-8 bytes: 0xE9 gives C3 A9, from 0xC0 | 3 and 0x80 |
  // 0x29.
  auto put = [&out](std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  // The data may be shorter than the stated length, and an odd last byte is dropped. A NUL ends
  // the text earlier.
  const std::size_t n = std::min(maxChars, data.size() / 2);
  auto unit = [&data](std::size_t i) -> std::uint32_t {
    return data[2 * i] | data[2 * i + 1] << 8;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t c = unit(i);
    if (c == 0) break;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra increment skips the
      // second half, which would otherwise be taken for an unpaired one.
      put(0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      put(0xFFFD);  // an unpaired surrogate
    } else {
      put(c);
    }
  }
  return out;
}

// Owns a mapping and releases it when it goes out of scope, also when an exception passes through.
// Copying is disabled because two owners would unmap the same memory twice. Null Data means
// nothing is mapped.
struct TFile {
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
  TFile() = default;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  ~TFile() {
    if (Data) munmap(const_cast<std::uint8_t*>(Data), Size);
  }
};

// Maps a regular file; anything else (absent, a folder, a pipe that would
// block, empty) maps as nothing.
void MapFile(const std::string& fileName, TFile& file) {
  // O_NONBLOCK lets the open return on a pipe without a writer, so that fstat can then rule it
  // out.
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      file.Data = static_cast<const std::uint8_t*>(p);
      file.Size = static_cast<std::size_t>(st.st_size);
    }
  }
  // The mapping stays valid after its descriptor is closed.
  close(fd);
}

}  // namespace

// An ELF image without the section also reaches the PE search, which turns it down at the "MZ"
// check. The result points into image.
std::span<const std::uint8_t> FindVersionBlock(std::span<const std::uint8_t> image) {
  const TBytes elf = FindElfSection(image);
  if (!elf.empty()) return elf;
  return FindPeVersionResource(image);
}

// Follows path down from the root, one key per level; an empty path or only backslashes gives the
// root's own value. The root's key is not compared. The value returned is a view into block and
// may be empty.
std::optional<TVersionValue> VerQueryValue(std::span<const std::uint8_t> block,
                                           std::string_view path) {
  const TReader r{block, false};
  auto node = ReadNode(r, 0, block.size());
  while (node && !path.empty()) {
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    if (path.empty()) break;
    const std::string_view part = path.substr(0, path.find('\\'));
    path.remove_prefix(part.size());

    std::optional<TNode> found;
    for (std::uint64_t at = node->ChildrenStart; at < node->End;) {
      const auto child = ReadNode(r, at, node->End);
      // A malformed child gives no way to find the next one, so the siblings after it are not
      // searched and the lookup finds nothing.
      if (!child) break;
      if (KeyIs(r, *child, part)) {
        found = child;
        break;
      }
      at = child->Next;
    }
    node = found;
  }
  if (!node || !node->ValueFits) return std::nullopt;
  return TVersionValue{block.subspan(node->ValueStart, node->ValueBytes), node->ValueLength,
                       node->Text};
}

// Leaves value alone when there is no block, the index is out of range or the string is missing or
// empty. The translation is checked before the index, so a block without one throws even for an
// index out of range.
void GetVersionStringFromImage(std::span<const std::uint8_t> image, std::uint8_t index,
                               std::string& value) {
  const TBytes block = FindVersionBlock(image);
  if (block.empty()) return;

  // A translation entry is 32 bits; anything shorter is as good as none.
  const auto translation = VerQueryValue(block, "\\VarFileInfo\\Translation");
  if (!translation || translation->Length == 0 || translation->Data.size() < 4)
    throw EZDError(ZD_TRANSLATE_NOOP("EZDError", "情報の取得に失敗しました"), {});
  const auto& d = translation->Data;
  // The bytes 09 04 B0 04 give language 0x0409 and code page 0x04B0, hence the table "040904B0".
  // Further translation entries are not tried.
  const unsigned language = d[0] | d[1] << 8;
  const unsigned codePage = d[2] | d[3] << 8;

  if (index >= VersionKeyCount) return;
  // Eight hexadecimal digits and the terminator: both numbers have 16 bits, so neither needs more
  // than four digits.
  char table[9];
  std::snprintf(table, sizeof table, "%04X%04X", language, codePage);
  std::string path = "\\StringFileInfo\\";
  path += table;
  path += '\\';
  path += VersionKeys[index];

  const auto text = VerQueryValue(block, path);
  if (!text || text->Length == 0) return;
  // A text's length counts characters; a binary value's counts bytes.
  const std::size_t chars = text->Text ? text->Length : text->Length / 2u;
  if (chars == 0) return;
  value = Utf16ToUtf8(text->Data, chars);
}

void GetVersionString(const std::string& fileName, std::uint8_t index, std::string& value) {
  TFile file;
  MapFile(fileName, file);
  if (!file.Data) return;
  GetVersionStringFromImage({file.Data, file.Size}, index, value);
}
