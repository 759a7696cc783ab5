// SPDX-License-Identifier: MIT
// The bytes between two runs of a history writer: a link compared with the
// counters the last writer stored. Only the same interface of the same boot
// and namespace, with counters that went on, clocks that agree and a figure
// the link could carry, is counted; everything else adds nothing.
#include "history/BetweenRuns.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "history/tests/HistoryTestSupport.h"

namespace {

constexpr std::array<std::uint8_t, 6> kAddress{2, 0, 0, 0, 0, 1};
constexpr const char* kBoot = "0b6c1a52-6f3e-4d0c-9d37-2f7e5f0b8a11";
constexpr std::int64_t kStoredUtc = 1'700'000'000;
constexpr std::int64_t kStoredBoot = 5'000;
constexpr std::uint64_t kGiB = 1ull << 30;

TStoredLinkMark Stored() {
  return {{2, "eth0", kAddress, 1'000'000, 200'000}, {kBoot, 4026531840u, kStoredUtc, kStoredBoot}};
}

// Sixty seconds later by both clocks, the counters 5 MB and 1 MB on.
struct TCase {
  const char* Name;
  TLink Now = [] {
    TLink l;
    l.Index = 2;
    l.Name = "eth0";
    l.Address = kAddress;
    l.Received = 6'000'000;
    l.Sent = 1'200'000;
    return l;
  }();
  TRunMark Here{kBoot, 4026531840u, kStoredUtc + 60, kStoredBoot + 60};
  std::uint64_t SpeedMbps = 1000;
  TStoredLinkMark Before = Stored();
  TBetweenRunsVerdict Verdict = TBetweenRunsVerdict::Counted;
  TTrafficTotals Bytes{5'000'000, 1'000'000};
};

template <typename F>
TCase With(const char* name, F&& change) {
  TCase c;
  c.Name = name;
  change(c);
  return c;
}

using V = TBetweenRunsVerdict;

class BetweenRunsCases : public testing::TestWithParam<TCase> {};

TEST_P(BetweenRunsCases, CountsOnlyWhatItCanBeSureOf) {
  const TCase& c = GetParam();
  const TBetweenRuns found = CompareWithStored(c.Before, c.Now, c.Here, c.SpeedMbps);
  EXPECT_EQ(found.Verdict, c.Verdict);
  if (c.Verdict == V::Counted) {
    EXPECT_EQ(found.Bytes, c.Bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BetweenRunsCases,
    testing::Values(With("same_interface_counters_on", [](TCase&) {}),
                    With("nothing_moved",
                         [](TCase& c) {
                           c.Now.Received = 1'000'000;
                           c.Now.Sent = 200'000;
                           c.Bytes = {};
                         }),
                    // Counters past 2^63 stay unsigned.
                    With("counters_near_the_top",
                         [](TCase& c) {
                           c.Before.Link.Received = UINT64_MAX - 100;
                           c.Now.Received = UINT64_MAX - 1;
                           c.Bytes.Received = 99;
                         }),
                    With("machine_restarted",
                         [](TCase& c) {
                           c.Here.BootId = "another-boot";
                           c.Verdict = V::OtherBoot;
                         }),
                    With("boot_id_unknown",
                         [](TCase& c) {
                           c.Here.BootId = "";
                           c.Before.Run.BootId = "";
                           c.Verdict = V::OtherBoot;
                         }),
                    With("another_network_namespace",
                         [](TCase& c) {
                           c.Here.Namespace = 4026532000u;
                           c.Verdict = V::OtherNamespace;
                         }),
                    With("recreated_at_another_index",
                         [](TCase& c) {
                           c.Now.Index = 7;
                           c.Verdict = V::OtherInterface;
                         }),
                    With("another_card_of_that_name",
                         [](TCase& c) {
                           c.Now.Address[5] = 9;
                           c.Verdict = V::OtherInterface;
                         }),
                    With("received_went_down",
                         [](TCase& c) {
                           c.Now.Received = 999'999;
                           c.Verdict = V::WentDown;
                         }),
                    With("sent_went_down",
                         [](TCase& c) {
                           c.Now.Sent = 0;
                           c.Verdict = V::WentDown;
                         }),
                    // The wall clock went back an hour while the boot's went on.
                    With("wall_clock_went_back",
                         [](TCase& c) {
                           c.Here.Utc = kStoredUtc - 3600;
                           c.Verdict = V::ClockStepped;
                         }),
                    // A year ahead after a minute: the hour it would be counted in is
                    // not known, nor how long the link had.
                    With("wall_clock_far_ahead",
                         [](TCase& c) {
                           c.Here.Utc = kStoredUtc + 365 * 86400;
                           c.Verdict = V::ClockStepped;
                         }),
                    // The same boot's clock cannot go back: the stored time is not ours.
                    With("boot_clock_went_back",
                         [](TCase& c) {
                           c.Here.BootSeconds = kStoredBoot - 1;
                           c.Verdict = V::ClockStepped;
                         }),
                    // NTP slewing: a few seconds either way are taken.
                    With("wall_clock_a_little_off", [](TCase& c) { c.Here.Utc = kStoredUtc + 55; }),
                    // 1 Gbit/s for 60 s (plus 10 s of slack) carries 8.75 GB.
                    With("at_the_bound",
                         [](TCase& c) {
                           c.Now.Received = c.Before.Link.Received + 8'750'000'000;
                           c.Bytes.Received = 8'750'000'000;
                         }),
                    With("past_the_bound",
                         [](TCase& c) {
                           c.Now.Received = c.Before.Link.Received + 8'750'000'001;
                           c.Verdict = V::TooMuch;
                         }),
                    With("sent_past_the_bound",
                         [](TCase& c) {
                           c.Now.Sent = c.Before.Link.Sent + 9'000'000'000;
                           c.Verdict = V::TooMuch;
                         }),
                    // Speed unknown: 100 Gbit/s, 875 GB in those 70 s.
                    With("unknown_speed_within",
                         [](TCase& c) {
                           c.SpeedMbps = 0;
                           c.Now.Received = c.Before.Link.Received + 800 * kGiB;
                           c.Bytes.Received = static_cast<std::int64_t>(800 * kGiB);
                         }),
                    With("unknown_speed_past",
                         [](TCase& c) {
                           c.SpeedMbps = 0;
                           c.Now.Received = c.Before.Link.Received + 900'000'000'000;
                           c.Verdict = V::TooMuch;
                         }),
                    // A counter jumping by 2^63 (a driver's bogus value) is refused,
                    // never read as a negative count.
                    With("absurd_jump",
                         [](TCase& c) {
                           c.Now.Sent = c.Before.Link.Sent + (1ull << 63);
                           c.Verdict = V::TooMuch;
                         })),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(BetweenRuns, ARefusalNamesTheInterfaceAndTheFigures) {
  TCase c;
  c.Now.Received = c.Before.Link.Received + 20'000'000'000;
  const TBetweenRuns found = CompareWithStored(c.Before, c.Now, c.Here, c.SpeedMbps);
  ASSERT_EQ(found.Verdict, V::TooMuch);
  EXPECT_EQ(RefusalText("eth0", found),
            "Zindrel: eth0: 20.0 GB received between runs is more than the link carries in 60 s "
            "(8.75 GB); not counted");
}

TEST(BetweenRuns, TheBootIdIsTheFilesFirstLine) {
  TScratchDir dir;
  std::ofstream(dir.File("boot_id")) << kBoot << "\n";
  EXPECT_EQ(ReadBootId(dir.File("boot_id")), kBoot);
  EXPECT_EQ(ReadBootId(dir.File("missing")), "");
  // Nothing but a regular file is read, and nothing blocks.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadBootId(dir.File("fifo")), "");
  EXPECT_EQ(ReadBootId(dir.Path()), "");
  // The kernel's own, where there is one: a UUID.
  const std::string own = ReadBootId(kBootIdPath);
  if (!own.empty()) {
    EXPECT_EQ(own.size(), 36u) << own;
  }
}

}  // namespace
