// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where the loader reads a skin's files from. Names are relative to the skin,
// with "/" between folders, as skin.ini gives them once "\" is turned round.
class TSkinSource {
 public:
  virtual ~TSkinSource() = default;
  // The path a message names for the file name.
  virtual std::string PathOf(const std::string& name) const = 0;
  // Replaces bytes with at most limit bytes from the start of the file name.
  // False, bytes empty, where there is no regular file of that name or it
  // cannot be read.
  virtual bool Read(const std::string& name, std::size_t limit,
                    std::vector<std::uint8_t>& bytes) const = 0;
};

// A skin folder on disk (its path without a trailing separator). Skins made
// on Windows name files in any case: a name that does not exist as written
// is looked up component by component, ignoring ASCII case.
class TSkinFolder final : public TSkinSource {
 public:
  explicit TSkinFolder(std::string folder) : FFolder(std::move(folder)) {}
  // The file found for name, or folder/name as written when nothing matches.
  std::string PathOf(const std::string& name) const override;
  // Anything but a regular file (a folder, a FIFO) cannot be read.
  bool Read(const std::string& name, std::size_t limit,
            std::vector<std::uint8_t>& bytes) const override;

 private:
  std::string FFolder;
};

// A skin held in memory, files by their exact names; messages name them as
// root/name (name alone for an empty root).
class TSkinFiles final : public TSkinSource {
 public:
  explicit TSkinFiles(std::string root = {}) : FRoot(std::move(root)) {}
  void Put(const std::string& name, std::vector<std::uint8_t> bytes) {
    FFiles[name] = std::move(bytes);
  }
  void Put(const std::string& name, std::string_view text) {
    Put(name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  void Remove(const std::string& name) { FFiles.erase(name); }

  std::string PathOf(const std::string& name) const override;
  bool Read(const std::string& name, std::size_t limit,
            std::vector<std::uint8_t>& bytes) const override;

 private:
  std::string FRoot;
  std::map<std::string, std::vector<std::uint8_t>> FFiles;
};
