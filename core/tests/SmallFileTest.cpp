// SPDX-License-Identifier: MIT
#include "core/SmallFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

TEST(SmallFile, ReadsWholeUpToTheLimitAndNothingWhereItCannot) {
  const std::string dir = testing::TempDir() + "small_file_" + std::to_string(::getpid());
  ::mkdir(dir.c_str(), 0700);
  const std::string path = dir + "/text";
  // Longer than one read's buffer, so the reads are put together.
  const std::string text = std::string(5000, 'a') + "\nUmask:\t0027\n";
  std::ofstream(path) << text;
  EXPECT_EQ(ReadSmallFile(path), text);
  EXPECT_EQ(ReadSmallFile(path, 4), "aaaa");
  EXPECT_EQ(ReadSmallFile("/proc/self/status").value_or("").rfind("Name:", 0), 0u);
  EXPECT_EQ(ReadSmallFile(dir + "/missing"), std::nullopt);
  EXPECT_EQ(ReadSmallFile(dir), std::nullopt);  // a folder reads with EISDIR
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
