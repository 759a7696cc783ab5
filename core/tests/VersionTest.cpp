// SPDX-License-Identifier: MIT
#include "core/Version.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Error.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// ---- Blocks laid out as the Windows version library lays them out ----------

void Put16(TBytes& b, std::uint32_t v) {
  // The low byte goes first whatever the host's own byte order, so the bytes are the same on every
  // machine.
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
// The low half goes first as well: 0xFEEF04BD is stored as BD 04 EF FE.
void Put32(TBytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Pads relative to the start of b alone. That still lines up nested nodes, because Node pads the
// parent before it appends each finished child.
void PadTo4(TBytes& b) {
  while (b.size() % 4) b.push_back(0);
}

// Builds one node from the inside out: a 6-byte header (total length, value length, type), the
// UTF-16 key with its NUL, padding, the value, then the children, which are passed in as finished
// nodes. For the key FileVersion and the text "1.0" that is 6 + 24 = 30 bytes, padded to 32, plus
// 8 bytes of text, 40 in all.
TBytes Node(const std::u16string& key, std::uint16_t type, std::uint16_t valueLength,
            const TBytes& value, const std::vector<TBytes>& children = {}) {
  // The header's room is kept first and filled last, since the total length is known only once the
  // children are in.
  TBytes b(6, 0);
  for (char16_t c : key) Put16(b, c);
  Put16(b, 0);
  PadTo4(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const TBytes& child : children) {
    // The padding belongs to the parent, not to the child's own length. Nothing is added after the
    // last child, so a node ends exactly where its content ends.
    PadTo4(b);
    b.insert(b.end(), child.begin(), child.end());
  }
  // The length field has 16 bits, so a node must stay below 64 KiB.
  b[0] = static_cast<std::uint8_t>(b.size() & 0xFF);
  b[1] = static_cast<std::uint8_t>(b.size() >> 8);
  b[2] = static_cast<std::uint8_t>(valueLength & 0xFF);
  b[3] = static_cast<std::uint8_t>(valueLength >> 8);
  b[4] = static_cast<std::uint8_t>(type);
  return b;
}

// The value length of a text node counts characters with the NUL, not bytes: "2.5" gives 4 for 8
// bytes of value.
TBytes Str(const std::u16string& key, const std::u16string& text) {
  TBytes value;
  for (char16_t c : text) Put16(value, c);
  Put16(value, 0);
  return Node(key, 1, static_cast<std::uint16_t>(text.size() + 1), value);
}

TBytes StringTable(const std::u16string& name, const std::vector<TBytes>& strings) {
  return Node(name, 1, 0, {}, strings);
}
TBytes StringFileInfo(const std::vector<TBytes>& tables) {
  return Node(u"StringFileInfo", 1, 0, {}, tables);
}
TBytes Table(const std::u16string& name, const std::vector<TBytes>& strings) {
  return StringFileInfo({StringTable(name, strings)});
}

// Here the value length counts bytes, unlike in Str: two entries give 8. The type is 0 for binary
// data, where text nodes have 1.
TBytes Translations(const std::vector<std::uint32_t>& entries) {
  TBytes value;
  for (std::uint32_t e : entries) Put32(value, e);
  return Node(u"VarFileInfo", 1, 0, {},
              {Node(u"Translation", 0, static_cast<std::uint16_t>(value.size()), value)});
}

// The fixed part is 13 values of 4 bytes, which makes the 52 passed as the value length.
TBytes Root(const std::vector<TBytes>& children) {
  TBytes fixed;
  for (std::uint32_t v :
       {0xFEEF04BDu, 0x10000u, 0x20005u, 0u, 0x20005u, 0u, 0x3Fu, 0u, 4u, 1u, 0u, 0u, 0u})
    Put32(fixed, v);
  return Node(u"VS_VERSION_INFO", 0, 52, fixed, children);
}

// A translation entry: language in the low half, code page in the high half.
constexpr std::uint32_t Entry(std::uint16_t language, std::uint16_t codePage) {
  // The code page is widened before the shift, so a large one cannot run into the sign bit of int.
  // Entry(0x0409, 1252) is 0x04E40409, stored as 09 04 E4 04.
  return std::uint32_t{codePage} << 16 | language;
}

// ---- Executable files around a block ----------------------------------------

// An ELF file with a string table, a decoy section and the given section.
TBytes Elf(const TBytes& data, bool is64 = true, bool bigEndian = false,
           const std::string& name = ".zindrel_version", std::uint32_t type = 1) {
  TBytes f(is64 ? 64 : 52, 0);
  // The count of 17 is needed because the literal holds NULs and would otherwise end at the first,
  // leaving nothing. The names start at 1, 11 and 17, the offsets used in the section table below.
  const std::string names = std::string("\0.shstrtab\0.text\0", 17) + name + '\0';
  const std::uint64_t dataAt = 0x100, namesAt = dataAt + data.size();
  // The section table starts on the next multiple of 8. With 100 bytes of data and the default
  // name, the names run from 356 to 390 and the table starts at 392.
  const std::uint64_t shoff = (namesAt + names.size() + 7) & ~std::uint64_t{7};
  f.resize(shoff, 0);
  std::copy(data.begin(), data.end(), f.begin() + dataAt);
  std::copy(names.begin(), names.end(), f.begin() + static_cast<std::ptrdiff_t>(namesAt));

  // Writes the lowest width bytes of v in the file's byte order: 2 in two bytes is 02 00, or 00 02
  // when bigEndian is set.
  auto put = [&](std::size_t at, std::uint64_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i)
      f[at + i] = static_cast<std::uint8_t>(v >> 8 * (bigEndian ? width - 1 - i : i));
  };
  const TBytes ident = {0x7F,
                        'E',
                        'L',
                        'F',
                        static_cast<std::uint8_t>(is64 ? 2 : 1),
                        static_cast<std::uint8_t>(bigEndian ? 2 : 1),
                        1};
  std::copy(ident.begin(), ident.end(), f.begin());
  put(16, 2, 2);  // ET_EXEC
  if (is64) {
    // The section table's offset, the size of one entry, the number of entries and the index of
    // the section that holds the names. The 32-bit header has the same fields at other places.
    put(0x28, shoff, 8), put(0x3A, 64, 2), put(0x3C, 4, 2), put(0x3E, 1, 2);
  } else {
    put(0x20, shoff, 4), put(0x2E, 40, 2), put(0x30, 4, 2), put(0x32, 1, 2);
  }
  struct TSh {
    std::uint32_t Name, Type;
    std::uint64_t Offset, Size;
  };
  // The empty first entry that ELF requires, the string table, the decoy and the wanted section.
  // The decoy starts at the same offset as the data but has size 0, so a reader that takes it by
  // mistake gets no block.
  const TSh sections[4] = {{0, 0, 0, 0},
                           {1, 3, namesAt, names.size()},
                           {11, 1, dataAt, 0},
                           {17, type, dataAt, data.size()}};
  for (const TSh& s : sections) {
    // The file was sized to end at shoff, so the first entry appended lands exactly there.
    const std::size_t at = f.size();
    f.resize(at + (is64 ? 64 : 40), 0);
    put(at, s.Name, 4), put(at + 4, s.Type, 4);
    if (is64) {
      put(at + 24, s.Offset, 8), put(at + 32, s.Size, 8);
    } else {
      put(at + 16, s.Offset, 4), put(at + 20, s.Size, 4);
    }
  }
  return f;
}

// A PE32 file whose one section holds a resource tree: an icon type that is
// never followed, then RT_VERSION / 1 / 0x0411 with the block.
TBytes Pe(const TBytes& block) {
  // The high bit in an entry's offset marks another directory; without it the offset leads to a
  // data entry.
  constexpr std::uint32_t SectionRva = 0x1000, SectionAt = 0x200, Dir = 0x80000000u;
  TBytes rsrc;
  // Writes a 16-byte directory header, whose last two fields count the named and the numbered
  // entries, then 8 bytes per entry. Two entries make 32 bytes and one makes 24, which gives the
  // offsets noted below.
  auto directory = [&](std::vector<std::pair<std::uint32_t, std::uint32_t>> entries) {
    for (int i = 0; i < 3; ++i) Put32(rsrc, 0);
    Put16(rsrc, 0);
    Put16(rsrc, static_cast<std::uint32_t>(entries.size()));
    for (auto [id, to] : entries) Put32(rsrc, id), Put32(rsrc, to);
  };
  // The icon entry points to 0x7FF0, far past the small blocks used here, so following it would
  // leave the section.
  directory({{3, Dir | 0x7FF0}, {16, Dir | 0x20}});  // at 0x00, 32 bytes
  directory({{1, Dir | 0x38}});                      // at 0x20
  directory({{0x0411, 0x50}});                       // at 0x38
  // A data entry holds an address in the loaded image, not an offset in the section. 0x1060 is
  // offset 0x60, right after this 16-byte entry, and lies at 0x260 in the file.
  Put32(rsrc, SectionRva + 0x60), Put32(rsrc, static_cast<std::uint32_t>(block.size()));
  Put32(rsrc, 0), Put32(rsrc, 0);  // data entry at 0x50
  rsrc.insert(rsrc.end(), block.begin(), block.end());

  TBytes f(SectionAt, 0);
  // The value at 0x3C tells where the PE header starts. From 0x40 the headers take 4 + 20 + 224 +
  // 40 = 288 bytes and end at 0x160, before the section data at 0x200.
  f[0] = 'M', f[1] = 'Z', f[0x3C] = 0x40;
  TBytes h = {'P', 'E', 0, 0};
  Put16(h, 0x14C), Put16(h, 1), Put32(h, 0), Put32(h, 0), Put32(h, 0);
  Put16(h, 224), Put16(h, 0x102);
  TBytes opt(224, 0);
  // 0x010B marks PE32, and 16 is the number of data directories. They start at offset 96 with 8
  // bytes each, so the resource directory, the third, is at 96 + 16.
  opt[0] = 0x0B, opt[1] = 0x01, opt[92] = 16;
  opt[96 + 16] = SectionRva & 0xFF, opt[96 + 17] = SectionRva >> 8;
  opt[96 + 20] = static_cast<std::uint8_t>(rsrc.size()), opt[96 + 21] = rsrc.size() >> 8 & 0xFF;
  h.insert(h.end(), opt.begin(), opt.end());
  TBytes section = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
  // The size and address in memory, then the size and offset in the file. These pairs let a reader
  // turn an address into a file offset: less 0x1000, plus 0x200.
  Put32(section, static_cast<std::uint32_t>(rsrc.size())), Put32(section, SectionRva);
  Put32(section, static_cast<std::uint32_t>(rsrc.size())), Put32(section, SectionAt);
  section.resize(40, 0);
  h.insert(h.end(), section.begin(), section.end());
  std::copy(h.begin(), h.end(), f.begin() + 0x40);
  f.insert(f.end(), rsrc.begin(), rsrc.end());
  return f;
}

TBytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A starting value that no block here contains, so a field that was left alone differs from one
// that was read as empty.
constexpr const char* Unchanged = "unchanged";
constexpr std::uint8_t FileDescription = 2, FileVersion = 3;
const std::string FetchFailed = "情報の取得に失敗しました";

// The field, or Unchanged when the value was left alone.
std::string Field(const TBytes& image, std::uint8_t index) {
  std::string value = Unchanged;
  GetVersionStringFromImage(image, index, value);
  return value;
}

// The error's message, or "" when there was none.
std::string ErrorOf(const TBytes& image, std::uint8_t index = FileVersion) {
  std::string value = Unchanged;
  try {
    GetVersionStringFromImage(image, index, value);
  } catch (const EZDError& e) {
    // A failing call must also leave the caller's value as it was.
    EXPECT_EQ(value, Unchanged);
    return e.what();
  }
  return "";
}

// ---- The running executable -----------------------------------------------

TEST(VersionOwnExecutable, ReadsTheBuiltBlockByIndex) {
  struct TCase {
    std::uint8_t Index;
    std::string Expected;
  };
  const TCase cases[] = {
      {0, "ネットワークインターフェースの送受信モニタ"},
      {1, ""},  // present and empty
      {2, "Zindrel"},
      {3, "1.0.4.0"},
      {4, "Zindrel.exe"},
      {7, "Zindrel.exe"},
      {8, Unchanged},  // PrivateBuild is absent
      {9, "Zindrel"},
      {10, "1.0.4.0"},
      {11, Unchanged},   // SpecialBuild is absent
      {12, Unchanged},   // past the key table
      {255, Unchanged},  // past the key table
  };
  for (const TCase& c : cases) {
    // As an int the index is printed as a number; a uint8_t would be printed as a character.
    SCOPED_TRACE(int{c.Index});
    std::string value = Unchanged;
    GetVersionString("/proc/self/exe", c.Index, value);
    EXPECT_EQ(value, c.Expected);
  }
  // Checked apart from the table because only the start of this text is compared.
  std::string copyright;
  GetVersionString("/proc/self/exe", 5, copyright);
  EXPECT_EQ(copyright.rfind("Copyright", 0), 0u) << copyright;
}

TEST(VersionOwnExecutable, BlockHasTheWindowsLayout) {
  const TBytes self = ReadFile("/proc/self/exe");
  const auto block = FindVersionBlock(self);
  // The header, the key and its NUL take 6 + 32 = 38 bytes, padded to 40; the fixed part adds 52,
  // which makes 92.
  ASSERT_GE(block.size(), 92u);
  // wValueLength 52 and the key "VS_VERSION_INFO" in UTF-16, then the fixed
  // part on the next 32-bit boundary.
  EXPECT_EQ(block[2] | block[3] << 8, 52);
  std::u16string key;
  // The key ends at the first unit whose two bytes are both zero. One zero byte is not enough,
  // since every ASCII character has one in UTF-16.
  for (std::size_t i = 6; block[i] | block[i + 1]; i += 2)
    key += static_cast<char16_t>(block[i] | block[i + 1] << 8);
  EXPECT_EQ(key, u"VS_VERSION_INFO");

  const auto fixed = VerQueryValue(block, "\\");
  ASSERT_TRUE(fixed);
  // Comparing addresses shows that the value is a view into the block, at the padded offset, and
  // not a copy.
  ASSERT_EQ(fixed->Data.data(), block.data() + 40);
  // Puts together the i-th 32-bit value, low byte first. The top byte is widened before its shift
  // to stay clear of int's sign bit.
  auto dword = [&](int i) {
    const auto* d = fixed->Data.data() + 4 * i;
    return std::uint32_t{d[0]} | d[1] << 8 | d[2] << 16 | std::uint32_t{d[3]} << 24;
  };
  EXPECT_EQ(dword(0), 0xFEEF04BDu);
  EXPECT_EQ(dword(2), 0x00010000u);  // file version 1.0 .4.0
  EXPECT_EQ(dword(3), 0x00040000u);
  EXPECT_EQ(dword(4), 0x00010000u);  // product version
  EXPECT_EQ(dword(5), 0x00040000u);
  EXPECT_EQ(dword(8), 0x00000004u);  // 32-bit Windows
  EXPECT_EQ(dword(9), 0x00000001u);  // application

  const auto translation = VerQueryValue(block, "\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation);
  ASSERT_EQ(translation->Length, 4u);
  // Language 0x0411 and code page 932, which is 0x03A4, together name the string table 041103A4.
  EXPECT_EQ(translation->Data[0] | translation->Data[1] << 8, 0x0411);
  EXPECT_EQ(translation->Data[2] | translation->Data[3] << 8, 932);
}

// ---- Choosing the string table ---------------------------------------------

TEST(VersionTranslation, QueryPathIsFourUpperCaseHexDigitsEach) {
  // 0x0409 / 1252 names the table 040904E4; the decoy is the same without
  // the zero padding.
  const TBytes block =
      Root({StringFileInfo({StringTable(u"4094E4", {Str(u"FileVersion", u"decoy")}),
                            StringTable(u"040904E4", {Str(u"FileVersion", u"2.5")})}),
            Translations({Entry(0x0409, 1252)})});
  EXPECT_EQ(Field(Elf(block), FileVersion), "2.5");
}

TEST(VersionTranslation, OnlyTheFirstEntryIsUsed) {
  // The first entry names 041103A4, which has no FileVersion. A reader that went on to the second
  // entry, 040904B0, would return "later".
  const TBytes block =
      Root({StringFileInfo({StringTable(u"041103A4", {Str(u"FileDescription", u"first")}),
                            StringTable(u"040904B0", {Str(u"FileVersion", u"later")})}),
            Translations({Entry(0x0411, 932), Entry(0x0409, 1200)})});
  EXPECT_EQ(Field(Elf(block), FileVersion), Unchanged);
  EXPECT_EQ(Field(Elf(block), FileDescription), "first");
}

TEST(VersionTranslation, KeysMatchIgnoringCaseAndTextStopsAtNul) {
  TBytes value;
  // The count of 8 keeps the characters after the NUL in the string, so the node's value really
  // holds them.
  for (char16_t c : std::u16string(u"1.2\0junk", 8)) Put16(value, c);
  const TBytes block = Root({Translations({Entry(0x0411, 932)}),
                             Table(u"041103a4", {Node(u"fileversion", 1, 8, value)})});
  EXPECT_EQ(Field(Elf(block), FileVersion), "1.2");
}

TEST(VersionTranslation, MissingTranslationFailsWithTheUsersMessage) {
  // With a length of 0 there is no way to step to the next node, so the search has to end here
  // even though a good translation follows.
  TBytes zeroLength(4, 0);  // a node that claims no length at all
  const std::vector<std::pair<const char*, TBytes>> cases = {
      {"no VarFileInfo", Root({Table(u"041103A4", {Str(u"FileVersion", u"1")})})},
      {"VarFileInfo without Translation", Root({Node(u"VarFileInfo", 1, 0, {})})},
      {"empty Translation", Root({Translations({})})},
      {"Translation shorter than an entry",
       Root({Node(u"VarFileInfo", 1, 0, {}, {Node(u"Translation", 0, 2, {0x09, 0x04})})})},
      {"Translation longer than its node",
       Root({Node(u"VarFileInfo", 1, 0, {}, {Node(u"Translation", 0, 8, {9, 4, 0xE4, 4})})})},
      {"zero-length node before it", Root({zeroLength, Translations({Entry(0x0411, 932)})})},
  };
  for (const auto& [name, block] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorOf(Elf(block)), FetchFailed);
  }
}

// ---- Files without a block ---------------------------------------------------

TEST(VersionNoBlock, LeavesTheValueWithoutError) {
  // The block has a translation but no strings, and each image below keeps it out of reach or
  // lacks it.
  const TBytes block = Root({Translations({Entry(0x0411, 932)})});
  const TBytes elf = Elf(block), pe = Pe(block);
  // Cut to its header, the ELF file names a section table past its end; the PE file cut at 0x200
  // has whole headers but no section data. Section type 8 takes no bytes in the file, whatever
  // size it states.
  const std::vector<std::pair<const char*, TBytes>> images = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
      {"ELF header alone", TBytes(elf.begin(), elf.begin() + 64)},
      {"ELF with another section", Elf(block, true, false, ".zindrel_versions")},
      {"ELF section without data", Elf(block, true, false, ".zindrel_version", 8)},
      {"ELF with an empty section", Elf({})},
      {"PE header alone", TBytes(pe.begin(), pe.begin() + 0x200)},
  };
  for (const auto& [name, image] : images) {
    SCOPED_TRACE(name);
    // No block at all is not an error, while a block without a translation is one, as the test
    // before this shows.
    EXPECT_EQ(ErrorOf(image), "");
    EXPECT_EQ(Field(image, FileVersion), Unchanged);
  }
}

TEST(VersionNoBlock, FilesThatAreNotExecutables) {
  const std::filesystem::path dir = testing::TempDir();
  const std::string text = (dir / "zindrel_version_text.txt").string();
  const std::string empty = (dir / "zindrel_version_empty").string();
  std::ofstream(text) << "not an executable\n";
  // Creates the empty file. The braces matter: with parentheses the line would declare a variable
  // named empty.
  std::ofstream{empty};
  for (const std::string& path :
       {text, empty, (dir / "zindrel_version_missing").string(), dir.string()}) {
    SCOPED_TRACE(path);
    std::string value = Unchanged;
    EXPECT_NO_THROW(GetVersionString(path, FileVersion, value));
    EXPECT_EQ(value, Unchanged);
  }
}

// ---- Containers ------------------------------------------------------------

TEST(VersionContainers, FindsTheBlockInEveryKindOfFile) {
  const TBytes block =
      Root({Table(u"041103A4", {Str(u"FileVersion", u"3.1")}), Translations({Entry(0x0411, 932)})});
  // Class and byte order change only the ELF structures around the block; the block itself is
  // little-endian in all of these files.
  EXPECT_EQ(Field(Elf(block, true, false), FileVersion), "3.1");
  EXPECT_EQ(Field(Elf(block, false, false), FileVersion), "3.1");
  EXPECT_EQ(Field(Elf(block, true, true), FileVersion), "3.1");
  EXPECT_EQ(Field(Elf(block, false, true), FileVersion), "3.1");
  EXPECT_EQ(Field(Pe(block), FileVersion), "3.1");
}

// ---- Damaged blocks ----------------------------------------------------------

TEST(VersionDamaged, TruncatedBlockLosesItsTranslation) {
  // The translation closes the block, so every cut removes it: each cut is
  // a block without a translation table, and never a read past the end.
  const TBytes block = Root(
      {Table(u"041103A4", {Str(u"FileVersion", u"1.0.4.0")}), Translations({Entry(0x0411, 932)})});
  // Starts at 1 because a cut to 0 bytes makes an empty section, which counts as no block and
  // gives no error.
  for (std::size_t n = 1; n < block.size(); ++n) {
    SCOPED_TRACE(n);
    const TBytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(ErrorOf(Elf(cut)), FetchFailed);
  }
}

TEST(VersionDamaged, TruncatedFieldReadsAsAbsent) {
  // The same block without its last string. Its size, rounded up to 4, is where the FileVersion
  // node starts in the full block: the cuts run from 276 to 323 of 324 bytes.
  const TBytes head = Root({Translations({Entry(0x0411, 932)}),
                            Table(u"041103A4", {Str(u"FileDescription", u"Zindrel")})});
  const TBytes block = Root(
      {Translations({Entry(0x0411, 932)}),
       Table(u"041103A4", {Str(u"FileDescription", u"Zindrel"), Str(u"FileVersion", u"1.0.4.0")})});
  // Every cut inside the FileVersion node leaves the field absent and the
  // fields before it whole.
  for (std::size_t n = (head.size() + 3) & ~std::size_t{3}; n < block.size(); ++n) {
    SCOPED_TRACE(n);
    // The length fields still state the full sizes, so the reader must hold them against the bytes
    // that are there.
    const TBytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(Field(Elf(cut), FileVersion), Unchanged);
    EXPECT_EQ(Field(Elf(cut), FileDescription), "Zindrel");
  }
  EXPECT_EQ(Field(Elf(block), FileVersion), "1.0.4.0");
}

TEST(VersionDamaged, LengthsPointingOutsideTheBlockFindNothing) {
  TBytes block =
      Root({Translations({Entry(0x0411, 932)}), Table(u"041103A4", {Str(u"FileVersion", u"1.0")})});
  // The text claims more characters than its node holds. FileVersion is the
  // last node, 40 bytes long: header, key, padding, "1.0" and its NUL.
  TBytes longText = block;
  // Offset 2 in the node is the low byte of its value length, which goes from 4 characters to 200.
  longText[block.size() - 40 + 2] = 200;
  EXPECT_EQ(Field(Elf(longText), FileVersion), Unchanged);
  // The root claims the largest length: the bytes that exist still read.
  TBytes longRoot = block;
  // The total length becomes 0xFFFF. Unlike the text above, an overlong root is cut down to the
  // data instead of being refused.
  longRoot[0] = longRoot[1] = 0xFF;
  EXPECT_EQ(Field(Elf(longRoot), FileVersion), "1.0");
}

}  // namespace
