// SPDX-License-Identifier: MIT
#include "core/FolderList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace FolderList {

namespace {

// Lists a folder's sub-folders and finds one by name ignoring ASCII case. FolderIn tries the exact
// path first and, when that is no folder, takes the sorted list from SubFolders and lets
// FindFolder pick from it. Directory errors are taken as error codes and end as false or as a
// shorter list.
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive order; names equal but for case keep a fixed order.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const bool less =
      std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(LowerAscii(x)) <
               static_cast<unsigned char>(LowerAscii(y));
      });
  // Names that tie ignoring case fall back to byte order, as FindFolder takes the last match and
  // std::sort leaves ties in no set order. With "Skin" and "skin" present, "Skin" sorts first, so
  // "SKIN" finds "skin".
  if (less || !SameName(a, b)) return less;
  return a < b;
}

}  // namespace

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::vector<std::string> SubFolders(const std::string& path) {
  std::vector<std::string> names;
  if (path.empty()) return names;
  std::error_code ec;
  std::filesystem::directory_iterator it(path, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // Kept apart from ec, so an entry whose type cannot be read is skipped without ending the
    // loop.
    std::error_code typeError;
    if (!it->is_directory(typeError)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), LessIgnoringCase);
  return names;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

int FindFolder(const std::vector<std::string>& entries, std::string_view name) {
  int found = -1;
  // No early exit: when several entries match, the last one wins.
  for (size_t i = 0; i < entries.size(); ++i)
    if (SameName(entries[i], name)) found = static_cast<int>(i);
  return found;
}

std::string FolderIn(const std::string& root, const std::string& name) {
  const std::string exact = root + "/" + name;
  if (IsFolder(exact)) return exact;
  const std::vector<std::string> folders = SubFolders(root);
  const int index = FindFolder(folders, name);
  return index < 0 ? exact : root + "/" + folders[static_cast<std::size_t>(index)];
}

}  // namespace FolderList
