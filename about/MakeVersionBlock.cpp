// SPDX-License-Identifier: MIT
// Build tool: turns the version description (about/VersionInfo.txt) into a
// C++ source that places a VS_VERSIONINFO block in the executable's
// ".zindrel_version" section.
//   zindrel_mkversion DESCRIPTION VERSION OUTPUT.cpp
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

std::u16string Utf8ToUtf16(const std::string& s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::uint32_t c = 0;
    std::size_t n = 0;
    if (b < 0x80) {
      c = b, n = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, n = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, n = 4;
    } else {
      throw std::runtime_error("the description is not UTF-8");
    }
    if (i + n > s.size()) throw std::runtime_error("the description is not UTF-8");
    for (std::size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) throw std::runtime_error("the description is not UTF-8");
      c = (c << 6) | (t & 0x3F);
    }
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

void Put16(TBytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(TBytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Pad4(TBytes& b) {
  while (b.size() % 4) b.push_back(0);
}

// One node of the block: header, key, value, then the children, each
// starting on a 32-bit boundary; wLength leaves out the last padding.
TBytes Node(const std::string& key, bool text, std::uint16_t valueLength, const TBytes& value,
            const std::vector<TBytes>& children) {
  TBytes b;
  Put16(b, 0);
  Put16(b, valueLength);
  Put16(b, text ? 1 : 0);
  for (char16_t c : Utf8ToUtf16(key)) Put16(b, c);
  Put16(b, 0);
  Pad4(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const TBytes& child : children) {
    Pad4(b);
    b.insert(b.end(), child.begin(), child.end());
  }
  if (b.size() > 0xFFFF) throw std::runtime_error("the version block is larger than 64 KB");
  b[0] = static_cast<std::uint8_t>(b.size());
  b[1] = static_cast<std::uint8_t>(b.size() >> 8);
  return b;
}

TBytes StringNode(const std::string& key, const std::string& text) {
  TBytes value;
  const std::u16string t = Utf8ToUtf16(text);
  for (char16_t c : t) Put16(value, c);
  Put16(value, 0);
  return Node(key, true, static_cast<std::uint16_t>(t.size() + 1), value, {});
}

std::uint16_t Hex16(const std::string& s, const char* what) {
  std::size_t used = 0;
  unsigned long v = 0;
  try {
    v = std::stoul(s, &used, 16);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != s.size() || s.empty() || v > 0xFFFF)
    throw std::runtime_error(std::string(what) + " must be four hexadecimal digits");
  return static_cast<std::uint16_t>(v);
}

// "1.0.4.0" (missing parts are 0) as the fixed part's two 32-bit halves.
std::pair<std::uint32_t, std::uint32_t> ParseVersion(const std::string& version) {
  std::uint32_t parts[4] = {0, 0, 0, 0};
  std::istringstream in(version);
  std::string part;
  int n = 0;
  while (std::getline(in, part, '.')) {
    if (n == 4 || part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
        part.size() > 5 || std::stoul(part) > 0xFFFF)
      throw std::runtime_error("bad version number: " + version);
    parts[n++] = static_cast<std::uint32_t>(std::stoul(part));
  }
  if (n == 0) throw std::runtime_error("bad version number: " + version);
  return {parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]};
}

TBytes MakeBlock(const std::string& descriptionPath, const std::string& version) {
  std::ifstream in(descriptionPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + descriptionPath);
  std::uint16_t language = 0, codePage = 0;
  bool haveLanguage = false, haveCodePage = false;
  std::vector<TBytes> strings;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0)
      throw std::runtime_error(descriptionPath + ": not a Key=Value line: " + line);
    const std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    for (std::size_t at; (at = value.find("@VERSION@")) != std::string::npos;)
      value.replace(at, 9, version);
    if (key == "Language") {
      language = Hex16(value, "Language"), haveLanguage = true;
    } else if (key == "CodePage") {
      codePage = Hex16(value, "CodePage"), haveCodePage = true;
    } else {
      strings.push_back(StringNode(key, value));
    }
  }
  if (!haveLanguage || !haveCodePage)
    throw std::runtime_error(descriptionPath + ": Language and CodePage are required");

  const auto [ms, ls] = ParseVersion(version);
  TBytes fixed;
  for (std::uint32_t v : {0xFEEF04BDu, 0x00010000u,  // signature, structure version
                          ms, ls, ms, ls,            // file, product version
                          0x3Fu, 0u,                 // flags mask, flags
                          0x00000004u,               // VOS__WINDOWS32
                          0x00000001u,               // VFT_APP
                          0u, 0u, 0u})               // subtype, date
    Put32(fixed, v);

  char table[9];
  std::snprintf(table, sizeof table, "%04X%04X", language, codePage);
  TBytes translation;
  Put32(translation, std::uint32_t{codePage} << 16 | language);

  const TBytes stringFileInfo =
      Node("StringFileInfo", true, 0, {}, {Node(table, true, 0, {}, strings)});
  const TBytes varFileInfo =
      Node("VarFileInfo", true, 0, {}, {Node("Translation", false, 4, translation, {})});
  return Node("VS_VERSION_INFO", false, static_cast<std::uint16_t>(fixed.size()), fixed,
              {stringFileInfo, varFileInfo});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: zindrel_mkversion DESCRIPTION VERSION OUTPUT.cpp\n";
    return 2;
  }
  try {
    const TBytes block = MakeBlock(argv[1], argv[2]);
    std::ostringstream out;
    out << "// Generated from " << argv[1] << " by zindrel_mkversion; do not edit.\n"
        << "// The executable's version block; \"retain\" keeps it through --gc-sections.\n"
        << "extern const unsigned char zindrel_version_block[];\n"
        << "__attribute__((used, retain, aligned(4), section(\".zindrel_version\")))\n"
        << "const unsigned char zindrel_version_block[" << block.size() << "] = {";
    for (std::size_t i = 0; i < block.size(); ++i) {
      out << (i % 16 ? " " : "\n    ") << static_cast<unsigned>(block[i]) << ",";
    }
    out << "\n};\n";
    // Written whole, then renamed, so a failed run leaves no half source.
    const std::string target = argv[3], temporary = target + ".tmp";
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file << out.str();
      if (!file.flush()) throw std::runtime_error("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
      throw std::runtime_error("cannot write " + target);
  } catch (const std::exception& e) {
    std::cerr << "zindrel_mkversion: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
