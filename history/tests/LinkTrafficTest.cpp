// SPDX-License-Identifier: MIT
// Every interface's bytes from the flush's dumps beside the watched
// interface's ticks: scripted sequences of ticks and dumps, and what each
// interface's rows hold after them. Every byte once: never more than the
// kernel counted over the run, and nothing a dump could see lost.
#include "history/LinkTraffic.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryRecorder.h"

namespace {

constexpr std::array<std::uint8_t, 6> kCardAddress{2, 0, 0, 0, 0, 1};
constexpr std::array<std::uint8_t, 6> kWifiAddress{2, 0, 0, 0, 0, 2};
constexpr std::array<std::uint8_t, 6> kOtherAddress{2, 0, 0, 0, 0, 9};

TLink Link(std::int32_t index, const char* name, std::uint64_t received, std::uint64_t sent,
           std::array<std::uint8_t, 6> address) {
  TLink l;
  l.Index = index;
  l.Name = name;
  l.Address = address;
  l.Received = received;
  l.Sent = sent;
  return l;
}
// The card and the Wi-Fi as a dump shows them.
TLink Card(std::uint64_t received, std::uint64_t sent = 0) {
  return Link(2, "eth0", received, sent, kCardAddress);
}
TLink Wifi(std::uint64_t received, std::uint64_t sent = 0) {
  return Link(3, "wlan0", received, sent, kWifiAddress);
}

// One step of a script: a tick of the watched interface, a dump, or the
// kernel telling of a deleted link.
struct TStep {
  enum { kTick, kDump, kDelete } What;
  std::vector<TLink> Links;  // kDump; kTick: the one watched; kDelete: its final counters
  std::int64_t Received = 0, Sent = 0;  // kTick: what it counted
  // kTick: the counters it read, where the tick tells them.
  std::optional<TTrafficCounters> Counters;
};
TStep Tick(const TLink& watched, std::int64_t received, std::int64_t sent = 0) {
  return {TStep::kTick, {watched}, received, sent, std::nullopt};
}
// A tick as the meter's reader hands it: its bytes end at the counters it read.
TStep TickAt(const TLink& watched, std::int64_t received, std::uint64_t receivedCounter,
             std::int64_t sent = 0, std::uint64_t sentCounter = 0) {
  return {TStep::kTick, {watched}, received, sent, TTrafficCounters{receivedCounter, sentCounter}};
}
TStep Dump(std::vector<TLink> links) {
  return {TStep::kDump, std::move(links), 0, 0, std::nullopt};
}
TStep Delete(const TLink& final) {
  return {TStep::kDelete, {final}, 0, 0, std::nullopt};
}

struct TCase {
  const char* Name;
  std::vector<TStep> Steps;
  // What each interface's rows hold at the end, received and sent (keyed
  // by name and address, as the history keys them).
  std::map<std::string, TTrafficTotals> Expected;
};

std::string KeyText(const TInterfaceKey& key) {
  const std::string address = AddressText(key.Address);
  return key.Name + (address.empty() ? "" : "/" + address);
}

std::map<std::string, TTrafficTotals> Play(const std::vector<TStep>& steps) {
  TLinkTraffic traffic;
  THistoryRecorder recorder;
  std::int64_t now = 1'700'000'000 - 1'700'000'000 % kSlotSeconds;
  for (const TStep& step : steps) {
    now += 10;
    if (step.What == TStep::kTick) {
      const TLink& l = step.Links.front();
      // As the keeper does: into the rows, and told to the dump's side.
      const TTrafficTotals counted =
          traffic.Ticked(l.Name.c_str(), l.Address.data(), step.Received, step.Sent,
                         step.Counters ? &*step.Counters : nullptr);
      recorder.Record(l.Name.c_str(), l.Address.data(), counted.Received, counted.Sent, now);
    } else if (step.What == TStep::kDump) {
      traffic.Dumped(step.Links, now, recorder);
    } else {
      traffic.Deleted(step.Links.front(), now, recorder);
    }
  }
  std::map<std::string, TTrafficTotals> rows;
  for (const THistoryRecorder::TPending& p : recorder.Pending())
    rows[KeyText(recorder.Interfaces()[p.Interface])] += p.Bytes;
  return rows;
}

class LinkTrafficCases : public testing::TestWithParam<TCase> {};

TEST_P(LinkTrafficCases, CountsEveryByteOnce) {
  EXPECT_EQ(Play(GetParam().Steps), GetParam().Expected);
}

const std::string kCard = "eth0/02:00:00:00:00:01";
const std::string kWifi = "wlan0/02:00:00:00:00:02";

INSTANTIATE_TEST_SUITE_P(
    Scripts, LinkTrafficCases,
    testing::Values(
        TCase{"first_dump_is_a_baseline", {Dump({Card(1000, 50), Wifi(7)})}, {}},
        TCase{"each_interface_gets_its_own_bytes",
              {Dump({Card(1000, 50), Wifi(7)}), Dump({Card(1500, 80), Wifi(10)}),
               Dump({Card(1600, 80), Wifi(10)})},
              {{kCard, {600, 30}}, {kWifi, {3, 0}}}},
        // The watched card's ticks recorded 300 of the 500: the dump adds the
        // 200 they missed (a tick lost to a restart, the time after the
        // last tick), not the 500 again.
        TCase{"watched_is_counted_once",
              {Dump({Card(1000, 100)}), Tick(Card(0), 300, 40), Dump({Card(1500, 140)})},
              {{kCard, {500, 40}}}},
        // A tick before the second dump had counted bytes that moved before
        // the first: 600 ticked against 500 dumped. The 100 ahead is a
        // credit against the next dump, so the total is the kernel's 1000.
        TCase{"ticks_ahead_of_the_dump_are_not_counted_again",
              {Dump({Card(1000)}), Tick(Card(0), 600), Dump({Card(1500)}), Tick(Card(0), 0),
               Dump({Card(2000)})},
              {{kCard, {1000, 0}}}},
        // A credit larger than the next period's bytes waits longer still.
        TCase{"a_credit_outlasts_a_quiet_period",
              {Dump({Card(1000)}), Tick(Card(0), 700), Dump({Card(1500)}), Dump({Card(1550)}),
               Dump({Card(1900)})},
              {{kCard, {900, 0}}}},
        // The user (or the default route) switches from the card to the
        // Wi-Fi between two dumps: each interface's ticks go against its own
        // dump; nothing double, nothing lost.
        TCase{"watched_interface_switches_between_dumps",
              {Dump({Card(1000), Wifi(50)}), Tick(Card(0), 200), Tick(Card(0), 100),
               Tick(Wifi(0), 30), Dump({Card(1400), Wifi(100)}), Tick(Wifi(0), 40),
               Dump({Card(1450), Wifi(140)})},
              {{kCard, {450, 0}}, {kWifi, {90, 0}}}},
        // And back again within one period.
        TCase{"switch_there_and_back",
              {Dump({Card(0), Wifi(0)}), Tick(Card(0), 100), Tick(Wifi(0), 10), Tick(Card(0), 50),
               Dump({Card(200), Wifi(20)})},
              {{kCard, {200, 0}}, {kWifi, {20, 0}}}},
        // A counter that went down (the interface was reset) starts over:
        // that dump adds nothing, the next counts from there.
        TCase{"counter_went_down",
              {Dump({Card(1000, 1000)}), Dump({Card(1200, 100)}), Dump({Card(1300, 400)})},
              {{kCard, {100, 300}}}},
        // Re-created: the same name at another kernel index, or with another
        // hardware address. A new measurement, as for the watched one.
        TCase{"recreated_at_another_index",
              {Dump({Card(1000)}), Dump({Link(7, "eth0", 50, 0, kCardAddress)}),
               Dump({Link(7, "eth0", 80, 0, kCardAddress)})},
              {{kCard, {30, 0}}}},
        TCase{"recreated_with_another_address",
              {Dump({Card(1000)}), Dump({Link(2, "eth0", 1200, 0, kOtherAddress)}),
               Dump({Link(2, "eth0", 1300, 0, kOtherAddress)})},
              {{"eth0/02:00:00:00:00:09", {100, 0}}}},
        // Renamed (same index and counters, another name): the bytes before
        // the rename cannot be told from those after, so it starts over.
        TCase{"renamed",
              {Dump({Card(1000)}), Dump({Link(2, "uplink", 1200, 0, kCardAddress)}),
               Dump({Link(2, "uplink", 1300, 0, kCardAddress)})},
              {{"uplink/02:00:00:00:00:01", {100, 0}}}},
        // The watched interface re-created between dumps: its ticks after
        // the new one came (true bytes) stay, and are not held against the
        // new one's later dumps, which start from their own baseline.
        TCase{
            "ticks_of_a_recreated_watched_interface",
            {Dump({Card(1000)}), Tick(Card(0), 500), Dump({Link(7, "eth0", 600, 0, kCardAddress)}),
             Dump({Link(7, "eth0", 900, 0, kCardAddress)})},
            {{kCard, {800, 0}}}},
        // Gone and back: a new measurement too.
        TCase{"gone_and_back",
              {Dump({Card(1000), Wifi(10)}), Dump({Wifi(20)}), Dump({Card(1500), Wifi(30)}),
               Dump({Card(1600), Wifi(30)})},
              {{kCard, {100, 0}}, {kWifi, {20, 0}}}},
        // A dump came between a tick's reading and the next: it counted the
        // bytes up to 1500 that the next tick (1300 to 1700) counts again.
        // The tick adds only what lies beyond the dump: the kernel's 700.
        // (Without the counters the 200 stayed as a credit no later dump
        // could take back, and the rows held 900.)
        TCase{"a_tick_after_a_dump_that_counted_its_start",
              {Dump({Card(1000, 10)}), TickAt(Card(0), 300, 1300, 5, 15), Dump({Card(1500, 20)}),
               TickAt(Card(0), 400, 1700, 10, 25), Dump({Card(1700, 25)})},
              {{kCard, {700, 15}}}},
        // The tick read before the dump and was handed over after it: all
        // of it was counted already.
        TCase{"a_tick_read_before_the_dump_it_comes_after",
              {Dump({Card(1000)}), Dump({Card(1500)}), TickAt(Card(0), 400, 1400),
               Dump({Card(1600)})},
              {{kCard, {600, 0}}}},
        // Read after the dump, handed over before it: the dump adds nothing
        // of it, and the next dump goes on from the tick's end.
        TCase{"a_tick_read_after_the_dump_it_comes_before",
              {Dump({Card(1000)}), TickAt(Card(0), 700, 1700), Dump({Card(1500)}),
               TickAt(Card(0), 100, 1800), Dump({Card(2000)})},
              {{kCard, {1000, 0}}}},
        // A tick lost between two (skipped at a hand-over, or the first
        // after a switch back, 1300 to 1500): the dump makes it up, beside
        // the ticks on either side of it.
        TCase{"a_gap_between_ticks_is_made_up_by_the_dump",
              {Dump({Card(1000, 10)}), TickAt(Card(0), 300, 1300, 5, 15),
               TickAt(Card(0), 200, 1700, 5, 25), Dump({Card(1800, 30)})},
              {{kCard, {800, 20}}}},
        // The watched interface re-created at the same index between dumps:
        // its ticks run on counters far below what the dumps saw; they are
        // true bytes and stay, and the next dump starts afresh (from 450).
        TCase{"ticks_on_a_new_counter_line",
              {Dump({Card(1000)}), Dump({Card(5000)}), TickAt(Card(0), 300, 300),
               TickAt(Card(0), 100, 400), Dump({Card(450)}), Dump({Card(500)})},
              {{kCard, {4450, 0}}}},
        // Ticks of an interface no dump shows (another namespace's, a
        // scripted library's) are left as they are.
        TCase{"ticks_of_an_interface_the_dump_does_not_show",
              {Dump({Card(0)}), Tick(Link(9, "fake0", 0, 0, kOtherAddress), 70), Dump({Card(10)})},
              {{kCard, {10, 0}}, {"fake0/02:00:00:00:00:09", {70, 0}}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The kernel tells of a deleted link with its final counters: what it moved
// since the dump that last showed it, less its ticks, goes to its rows.
INSTANTIATE_TEST_SUITE_P(
    Deletions, LinkTrafficCases,
    testing::Values(
        TCase{"deleted_after_a_dump",
              {Dump({Card(1000, 100)}), Delete(Card(1400, 150))},
              {{kCard, {400, 50}}}},
        TCase{"deleted_while_watched",
              {Dump({Card(1000)}), Tick(Card(0), 300), Delete(Card(1500))},
              {{kCard, {500, 0}}}},
        // Ticks 100 ahead of the second dump: the deletion's 200 less them.
        TCase{"deleted_with_ticks_ahead_of_the_dump",
              {Dump({Card(1000)}), Tick(Card(0), 600), Dump({Card(1500)}), Delete(Card(1700))},
              {{kCard, {700, 0}}}},
        // Heard only after a dump that no longer showed it: still against
        // the dump before, its ticks of that period included.
        TCase{
            "deletion_heard_after_the_next_dump",
            {Dump({Card(1000), Wifi(0)}), Tick(Card(0), 100), Dump({Wifi(5)}), Delete(Card(1300))},
            {{kCard, {300, 0}}, {kWifi, {5, 0}}}},
        TCase{"deletion_heard_two_dumps_late_adds_nothing",
              {Dump({Card(1000)}), Dump({Wifi(0)}), Dump({Wifi(0)}), Delete(Card(1300))},
              {}},
        // A veth's peer counts what it receives, and is unhooked before the
        // kernel tells: its received counter reads 0, the sent one holds.
        TCase{"a_direction_that_went_down_adds_nothing",
              {Dump({Card(1000, 100)}), Delete(Card(0, 180))},
              {{kCard, {0, 80}}}},
        TCase{"a_link_no_dump_showed", {Dump({Wifi(0)}), Delete(Card(500))}, {}},
        TCase{"told_twice_counts_once",
              {Dump({Card(1000)}), Delete(Card(1200)), Delete(Card(1200))},
              {{kCard, {200, 0}}}},
        TCase{"another_interface_at_that_index",
              {Dump({Card(1000)}), Delete(Link(2, "eth0", 1500, 0, kOtherAddress))},
              {}},
        // A dump read before the deletion and taken in after it shows the
        // link once more: nothing again.
        TCase{"a_dump_read_before_the_deletion",
              {Dump({Card(1000)}), Delete(Card(1200)), Dump({Card(1100)}), Dump({})},
              {{kCard, {200, 0}}}},
        // Re-created with its name and address (a new index): the new one
        // starts from its first dump; the old one's ticks are not its.
        TCase{"recreated_after_the_deletion",
              {Dump({Card(1000)}), Tick(Card(0), 150), Delete(Card(1200)),
               Tick(Link(7, "eth0", 0, 0, kCardAddress), 50),
               Dump({Link(7, "eth0", 80, 0, kCardAddress)}),
               Dump({Link(7, "eth0", 100, 0, kCardAddress)})},
              {{kCard, {270, 0}}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The counters the rows account for: from the first dump on, the rows of a
// link hold exactly its accounted counters less the first dump's, ticks
// ahead of the dumps and ticks since the last one included; a deleted
// link is no longer among them.
TEST(LinkTraffic, AccountedCountersAreTheFirstDumpsPlusTheRows) {
  TLinkTraffic traffic;
  THistoryRecorder recorder;
  const auto tick = [&](const TLink& l, std::int64_t received, std::int64_t sent) {
    recorder.Record(l.Name.c_str(), l.Address.data(), received, sent, 1000);
    traffic.Ticked(l.Name.c_str(), l.Address.data(), received, sent);
  };
  traffic.Dumped({Wifi(70, 7), Card(1000, 100)}, 1000, recorder);
  tick(Card(0), 600, 10);
  traffic.Dumped({Wifi(90, 9), Card(1500, 150)}, 1010, recorder);
  tick(Card(0), 50, 5);
  const std::vector<TLinkMark> marks = traffic.Accounted();
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0], (TLinkMark{2, "eth0", kCardAddress, 1650, 155}));
  EXPECT_EQ(marks[1], (TLinkMark{3, "wlan0", kWifiAddress, 90, 9}));
  EXPECT_EQ(recorder.PendingTotals({"eth0", kCardAddress}, 0, 2000), (TTrafficTotals{650, 55}));
  EXPECT_EQ(recorder.PendingTotals({"wlan0", kWifiAddress}, 0, 2000), (TTrafficTotals{20, 2}));

  traffic.Deleted(Wifi(95, 9), 1020, recorder);
  ASSERT_EQ(traffic.Accounted().size(), 1u);
  EXPECT_EQ(traffic.Accounted()[0].Name, "eth0");
}

// A period across a quarter-hour boundary is shared out by time; a longer
// one (a suspend) goes into the quarter hour of the dump that saw it.
TEST(LinkTraffic, SpreadsAPeriodOverTheQuarterHoursItCrosses) {
  TLinkTraffic traffic;
  THistoryRecorder recorder;
  const std::int64_t boundary = 1'700'000'000 - 1'700'000'000 % kSlotSeconds + kSlotSeconds;
  traffic.Dumped({Card(0, 0)}, boundary - 15, recorder);
  traffic.Dumped({Card(600, 60)}, boundary + 45, recorder);  // a quarter before, 3/4 after
  traffic.Dumped({Card(1600, 60)}, boundary + 45 + 2 * kSlotSeconds, recorder);
  ASSERT_EQ(recorder.Pending().size(), 3u);
  EXPECT_EQ(recorder.Pending()[0].Slot, SlotOf(boundary - 1));
  EXPECT_EQ(recorder.Pending()[0].Bytes, (TTrafficTotals{150, 15}));
  EXPECT_EQ(recorder.Pending()[1].Slot, SlotOf(boundary));
  EXPECT_EQ(recorder.Pending()[1].Bytes, (TTrafficTotals{450, 45}));
  EXPECT_EQ(recorder.Pending()[2].Slot, SlotOf(boundary + 45 + 2 * kSlotSeconds));
  EXPECT_EQ(recorder.Pending()[2].Bytes, (TTrafficTotals{1000, 0}));
}

// After Restart the next dump is a baseline again.
TEST(LinkTraffic, RestartMakesTheNextDumpABaseline) {
  TLinkTraffic traffic;
  THistoryRecorder recorder;
  traffic.Dumped({Card(100)}, 1000, recorder);
  traffic.Restart();
  traffic.Dumped({Card(500)}, 1010, recorder);
  EXPECT_TRUE(recorder.Empty());
  traffic.Dumped({Card(600)}, 1020, recorder);
  EXPECT_EQ(recorder.PendingTotals({"eth0", kCardAddress}, 0, 2000), (TTrafficTotals{100, 0}));
}

}  // namespace
