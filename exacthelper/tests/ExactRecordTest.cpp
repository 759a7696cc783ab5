// SPDX-License-Identifier: MIT
#include "exacthelper/ExactRecord.h"

#include <gtest/gtest.h>

#include <cstring>

// Pins what both ends of the socket rely on: encoded records parse back equal, a rejected message
// leaves the output vector as it was, and a socket path is built only from an absolute folder.
TEST(ExactRecord, WholeMessagesComeBackAsTheyWent) {
  // Distinct small values expose swapped fields; all-ones values expose lost high bits.
  const std::vector<TExactRecord> sent = {{1, 2, 3}, {~0ull, 0, ~0ull}};
  std::vector<std::uint8_t> wire;
  EncodeExactRecords(sent, wire);
  std::vector<TExactRecord> got;
  ASSERT_TRUE(ParseExactRecords(wire.data(), wire.size(), got));
  EXPECT_EQ(got, sent);
}

TEST(ExactRecord, AnythingButWholeRecordsIsPassedOverWhole) {
  std::vector<std::uint8_t> two;
  EncodeExactRecords({{1, 2, 3}, {4, 5, 6}}, two);
  std::vector<std::uint8_t> badMagic = two, reserved = two;
  // The first record stays valid, so a parser that appended before checking the rest would be
  // caught.
  badMagic[kExactRecordSize] ^= 1;
  reserved[4] = 1;
  std::vector<std::uint8_t> tooMany;
  // One record over the limit, in otherwise whole records.
  EncodeExactRecords(std::vector<TExactRecord>(kExactMaxRecords + 1), tooMany);
  const struct {
    const char* Why;
    std::vector<std::uint8_t> Bytes;
  } cases[] = {
      {"empty", {}},
      {"cut short", {two.begin(), two.end() - 1}},
      {"one byte over",
       [&] {
         auto b = two;
         b.push_back(0);
         return b;
       }()},
      {"second record's magic", badMagic},
      {"reserved word set", reserved},
      {"more than a message holds", tooMany},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    // Starts with one record, so the size check catches clearing as well as appending.
    std::vector<TExactRecord> got = {{9, 9, 9}};
    EXPECT_FALSE(ParseExactRecords(c.Bytes.data(), c.Bytes.size(), got));
    EXPECT_EQ(got.size(), 1u) << "nothing appended";
  }
}

TEST(ExactRecord, TheSocketLivesInTheRuntimeFolderOnly) {
  EXPECT_EQ(ExactSocketPath("/run/user/1000"), "/run/user/1000/zindrel-exact.sock");
  EXPECT_EQ(ExactSocketPath(""), "");
  EXPECT_EQ(ExactSocketPath("relative/dir"), "");
}
