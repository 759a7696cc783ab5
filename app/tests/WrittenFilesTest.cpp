// SPDX-License-Identifier: MIT
#include "app/WrittenFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// The man page as a reader sees it: rendered in plain ASCII, on lines long
// enough that no name is broken or hyphenated.
std::string RenderedManPage() {
  const std::string command =
      "LC_ALL=C MANWIDTH=1000 MAN_KEEP_FORMATTING= man --nh --nj -l '" ZINDREL_SOURCE_DIR
      "/packaging/zindrel.1' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string text;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
  ::pclose(pipe);
  return text;
}

TEST(ManPage, NamesEveryFileTheMeterWrites) {
  const std::string page = RenderedManPage();
  const std::size_t files = page.find("\nFILES\n");
  ASSERT_NE(files, std::string::npos) << page;
  const std::size_t end = page.find("\nENVIRONMENT\n", files);
  const std::string section = page.substr(files, end == std::string::npos ? end : end - files);
  for (const std::string& name : WrittenFileNames())
    EXPECT_NE(section.find(name), std::string::npos) << name << " is not in FILES:\n" << section;
}

}  // namespace
