// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Listing and matching the skin folders; the list box only shows the result.
namespace FolderList {

// True when the path names an existing folder (links followed).
bool IsFolder(const std::string& path);

// The names of the sub-folders of a folder, files and names beginning with
// "." left out, sorted ignoring ASCII case. A folder that cannot be read
// gives an empty list.
std::vector<std::string> SubFolders(const std::string& path);

// Equal once ASCII A-Z are turned into a-z; every other byte must match.
bool SameName(std::string_view a, std::string_view b);

// Index of the last entry that matches the name, or -1.
int FindFolder(const std::vector<std::string>& entries, std::string_view name);

// The folder name in root: root/name where that is a folder, else the one
// FindFolder picks among root's sub-folders (names written on a system that
// ignores case), else root/name as it is.
std::string FolderIn(const std::string& root, const std::string& name);

}  // namespace FolderList
