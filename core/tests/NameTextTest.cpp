// SPDX-License-Identifier: MIT
// Interface names as the kernel's bytes: shown escaped where they are not
// printable text, and kept whole through the settings file.
#include "core/NameText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameText, ShowsWhatCannotBePrintedEscaped) {
  const struct {
    const char* Case;
    std::string Name, Shown;
  } cases[] = {
      {"plain", "eth0", "eth0"},
      {"UTF-8 kept", "wlan-\xc3\xa9\xe2\x86\x93", "wlan-\xc3\xa9\xe2\x86\x93"},
      {"bytes that are not UTF-8", "q\xff\xfe", "q\\xff\\xfe"},
      {"an escape sequence", "a\x1b[2Jb", "a\\x1b[2Jb"},
      {"DEL and a C1 control", "x\x7fy\xc2\x85", "x\\x7fy\\xc2\\x85"},
      {"a cut sequence", "e\xe2\x86", "e\\xe2\\x86"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"a backslash stays one", "a\\b", "a\\b"},
      {"markup is text", "<b>x", "<b>x"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableName(c.Name), c.Shown) << c.Case;
}

TEST(NameText, SettingsTextReadsBackToTheSameBytes) {
  const struct {
    std::string Name, Stored;
  } cases[] = {
      {"eth0", "eth0"},  // as older versions wrote it
      {"q\xff\xfe", "q\\xff\\xfe"},
      {"a\\b", "a\\\\b"},      // a backslash doubled: it cannot be taken for an escape
      {"a\\xff", "a\\\\xff"},  // a name that looks like an escape
      {"\x1b", "\\x1b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsNameText(c.Name), c.Stored);
    EXPECT_EQ(SettingsNameBytes(c.Stored), c.Name) << c.Stored;
  }
  // What an older version wrote is read as it was meant.
  EXPECT_EQ(SettingsNameBytes("wlan0"), "wlan0");
  EXPECT_EQ(SettingsNameBytes("a\\b"), "a\\b");
  EXPECT_EQ(SettingsNameBytes("end\\x4"), "end\\x4");
}

}  // namespace
