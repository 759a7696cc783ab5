#include "core/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/Error.h"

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
bool ParseInt32(std::string_view s, std::int32_t& out) {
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
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  std::uint64_t v = 0;
  for (char c : s) {
    const int d = DigitValue(c, base);
    if (d < 0) return false;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    if (v > limit) return false;
  }
  if (base == 16) {
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  } else {
    out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v))
                   : static_cast<std::int32_t>(v);
  }
  return true;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The mode a new file gets from open(): 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

TIniFile::TLine TIniFile::ParseLine(std::string line) {
  TLine result;
  const std::string_view text = Trim(line);
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close != npos) {
      result.Kind = TLine::TKind::Section;
      result.Section = Trim(text.substr(1, close - 1));
    }
  } else if (!text.empty() && text.front() != ';') {
    const std::size_t eq = line.find('=');
    if (eq != npos && !Trim(std::string_view(line).substr(0, eq)).empty()) {
      result.Kind = TLine::TKind::Key;
      result.Key = Trim(std::string_view(line).substr(0, eq));
      const std::size_t valueAt = line.find_first_not_of(kSpace, eq + 1);
      result.ValueAt = valueAt == npos ? line.size() : valueAt;
      result.Value = Trim(std::string_view(line).substr(result.ValueAt));
    }
  }
  result.Raw = std::move(line);
  return result;
}

TIniFile TIniFile::FromText(std::string_view text) {
  TIniFile ini;
  if (text.starts_with(kBom)) {
    ini.FBom = true;
    text.remove_prefix(kBom.size());
  }
  const std::size_t firstEnd = text.find('\n');
  ini.FCrlf = firstEnd != npos && firstEnd > 0 && text[firstEnd - 1] == '\r';
  ini.FFinalNewline = !text.empty() && text.back() == '\n';
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ini.FLines.push_back(ParseLine(std::string(line)));
  }
  return ini;
}

namespace {

// Reads a whole regular file. Returns false with errno set when the path
// cannot be read as one; O_NONBLOCK keeps a FIFO from blocking the open.
bool ReadRegularFile(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    ok = false;
  }
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

}  // namespace

TIniFile TIniFile::Open(const std::string& path) {
  // Anything that is not a readable regular file reads as empty.
  std::string text;
  return ReadRegularFile(path, text) ? FromText(text) : TIniFile();
}

TIniFile TIniFile::OpenForUpdate(const std::string& path) {
  std::string text;
  if (ReadRegularFile(path, text)) return FromText(text);
  if (errno == ENOENT) return {};
  // Something is there that could not be read: writing would replace it with
  // a file that lacks whatever it held.
  throw EZDError(kFileWriteMessage, {path});
}

std::size_t TIniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    if (FLines[i].Kind == TLine::TKind::Section && SameName(FLines[i].Section, section)) return i;
  }
  return npos;
}

std::size_t TIniFile::FindKey(std::size_t sectionAt, std::string_view key) const {
  for (std::size_t i = sectionAt + 1; i < FLines.size(); ++i) {
    if (FLines[i].Kind == TLine::TKind::Section) break;
    if (FLines[i].Kind == TLine::TKind::Key && SameName(FLines[i].Key, key)) return i;
  }
  return npos;
}

// Like Windows, only the first section of a name is looked at, and in it
// the first key of a name.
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
  return std::string(line != nullptr ? Unquoted(line->Value) : defaultValue);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t defaultValue) const {
  const TLine* line = Find(section, key);
  std::int32_t value = 0;
  return line != nullptr && ParseInt32(Unquoted(line->Value), value) ? value : defaultValue;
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
    FLines.push_back(ParseLine("[" + std::string(section) + "]"));
    FLines.push_back(ParseLine(std::string(key) + "=" + std::string(value)));
    FFinalNewline = true;
    return;
  }
  const std::size_t k = FindKey(s, key);
  if (k != npos) {
    // Keep the key's spelling and the spacing up to the value.
    TLine& line = FLines[k];
    line = ParseLine(line.Raw.substr(0, line.ValueAt) + std::string(value));
    return;
  }
  std::size_t at = s + 1;
  for (std::size_t i = s + 1; i < FLines.size() && FLines[i].Kind != TLine::TKind::Section; ++i) {
    if (FLines[i].Kind == TLine::TKind::Key) at = i + 1;
  }
  if (at == FLines.size()) FFinalNewline = true;
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(at),
                ParseLine(std::string(key) + "=" + std::string(value)));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::string TIniFile::Text() const {
  const std::string_view eol = FCrlf ? "\r\n" : "\n";
  std::string text(FBom ? kBom : std::string_view());
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    text += FLines[i].Raw;
    if (i + 1 < FLines.size() || FFinalNewline) text += eol;
  }
  return text;
}

void TIniFile::SaveAs(const std::string& path) const {
  // A settings file that is a link is written where the link points, as an
  // in-place write would be; the rename would otherwise replace the link.
  std::string file = path;
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (!error) file = target.string();
  }
  const std::size_t slash = file.rfind('/');
  const std::string folder = slash == npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
  const std::string name = file.substr(slash == npos ? 0 : slash + 1);
  if (name.empty()) throw EZDError(kFileWriteMessage, {path});
  // The rename needs only the folder's permission: a file the user may not
  // write (made read-only on purpose) must fail as an in-place write would.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
    throw EZDError(kFileWriteMessage, {path});

  // The temporary sits beside the file so the rename cannot cross file systems.
  std::string temp = file.substr(0, file.size() - name.size()) + "." + name + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw EZDError(kFileWriteMessage, {path});

  // The new file keeps the old one's permissions, or gets a new file's.
  struct stat old {};
  const mode_t mode = ::stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
  const bool written = WriteAll(fd, Text()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    throw EZDError(kFileWriteMessage, {path});
  }
  // Make the rename itself durable; the file is already whole either way.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}
