// SPDX-License-Identifier: MIT
// The bytes between two writers of one history: the first one records
// (ticks ahead of its dumps too) and ends, or dies after a flush; the
// links move on; the second one's start counts what moved, in its hour,
// where it is the same boot, the clocks agree and the figure is possible.
// Scripted links and clocks, a real SQLite file.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "history/HistorySummary.h"
#include "history/tests/HistoryTestSupport.h"
#include "historyview/HistoryKeeper.h"
#include "links/Links.h"
#include "links/tests/SharedLinks.h"

namespace {

constexpr std::array<std::uint8_t, 6> kCard{2, 0, 0, 0, 0, 2};
constexpr std::array<std::uint8_t, 6> kWifi{2, 0, 0, 0, 0, 3};

struct TCase {
  const char* Name;
  bool EndFlush = true;      // the first writer ends normally, else it dies
  bool SameBoot = true;      // the second runs in the same boot
  std::int64_t Gap = 1800;   // seconds between, by both clocks
  std::int64_t WallGap = 0;  // the wall clock's, where it differs
  std::uint64_t Moved = 5000;
  TTrafficTotals Card;    // the card's rows at the end
  TTrafficTotals Wifi;    // the Wi-Fi's (its speed unknown)
  const char* Told = "";  // a line on stderr at the second start
};

class BetweenRunsKeeper : public testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(SysNet.File("eth0/device"));
    std::filesystem::create_directories(SysNet.File("wlan0/wireless"));
    std::ofstream(SysNet.File("eth0/speed")) << "1000\n";
    std::ofstream(Dir.File("boot_id")) << "6a4c2f7e-1d0b-4e8a-9b3c-5f2e1a7d9c04\n";
    std::ofstream(Dir.File("other_boot_id")) << "0f9e8d7c-6b5a-4948-8372-615243342516\n";
    *Links = {Link(2, "eth0", kCard, 1000, 100), Link(3, "wlan0", kWifi, 0, 0)};
  }

  static TLink Link(std::int32_t index, const char* name, std::array<std::uint8_t, 6> address,
                    std::uint64_t received, std::uint64_t sent) {
    TLink l;
    l.Index = index;
    l.Name = name;
    l.Address = address;
    l.Received = received;
    l.Sent = sent;
    return l;
  }
  void Move(std::size_t at, std::uint64_t received, std::uint64_t sent) {
    (*Links)[at].Received += received;
    (*Links)[at].Sent += sent;
  }

  std::unique_ptr<THistoryKeeper> Start(const char* bootFile) {
    auto keeper = std::make_unique<THistoryKeeper>(Path, 60'000, [this] { return Now.load(); });
    keeper->SetLinkSource(std::make_unique<TSharedLinks>(Links), TSysfsNet(SysNet.Path()));
    keeper->SetBoot(Dir.File(bootFile), [this] { return Boot.load(); });
    EXPECT_TRUE(keeper->Open());
    EXPECT_TRUE(keeper->WaitOpened());
    return keeper;
  }

  TTrafficTotals Stored(const char* name, std::array<std::uint8_t, 6> address,
                        std::int64_t from = 0, std::int64_t to = INT64_MAX / 2) {
    THistoryStore store(Path, THistoryStore::kReadOnly);
    const auto id = store.FindInterface({name, address});
    return id ? store.Totals(*id, from, to) : TTrafficTotals{};
  }

  TScratchDir Dir, SysNet;
  TZoneScope Zone{"UTC"};
  std::string Path = Dir.File(THistoryStore::kFileName);
  // Read by the worker too.
  std::atomic<std::int64_t> Now = Utc(2024, 5, 10, 10, 0), Boot = 86'400;
  std::shared_ptr<std::vector<TLink>> Links = std::make_shared<std::vector<TLink>>();
};

TEST_P(BetweenRunsKeeper, TheSecondWriterCountsWhatMovedBetween) {
  const TCase& c = GetParam();
  {
    auto first = Start("boot_id");
    // The card's ticks got 50 ahead of its dumps (a tick whose window began
    // before the first dump): the rows hold 300 for the kernel's 250.
    first->Record("eth0", kCard.data(), 300, 30);
    Move(0, 250, 30);
    Move(1, 70, 7);
    Now += 60;
    Boot += 60;
    ASSERT_TRUE(first->FlushAndWait());
    first->Record("eth0", kCard.data(), 40, 4);
    Move(0, 40, 4);
    if (c.EndFlush) first->FlushAtEnd(true);
    // Else it dies here: the 40 recorded since are not written.
  }
  Move(0, c.Moved, 10);
  Move(1, 30, 3);
  Now += c.WallGap != 0 ? c.WallGap : c.Gap;
  Boot += c.Gap;
  const std::int64_t start = Now;
  testing::internal::CaptureStderr();
  auto second = Start(c.SameBoot ? "boot_id" : "other_boot_id");
  const std::string told = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(second->FlushAndWait());

  EXPECT_EQ(Stored("eth0", kCard), c.Card);
  EXPECT_EQ(Stored("wlan0", kWifi), c.Wifi);
  // All physical interfaces are their sum: the bytes between count once.
  {
    THistoryStore store(Path, THistoryStore::kReadOnly);
    TTrafficTotals both = Stored("eth0", kCard);
    both += Stored("wlan0", kWifi);
    EXPECT_EQ(store.Totals(PhysicalInterfaceIds(store, {}), 0, INT64_MAX / 2), both);
  }
  if (*c.Told == '\0') {
    EXPECT_EQ(told, "");
  } else {
    EXPECT_NE(told.find(c.Told), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  }
  const TTrafficTotals run = c.EndFlush ? TTrafficTotals{340, 34} : TTrafficTotals{300, 30};
  // What was counted between lies in the quarter hour of the start (where
  // the first run's is another).
  const std::int64_t slot = SlotOf(start) * kSlotSeconds;
  if (slot >= Utc(2024, 5, 10, 10, 15)) {
    TTrafficTotals between = c.Card;
    between.Received -= run.Received;
    between.Sent -= run.Sent;
    EXPECT_EQ(Stored("eth0", kCard, slot, slot + kSlotSeconds), between);
    EXPECT_EQ(Stored("eth0", kCard, 0, slot), run);
  }
}

// The card: 1000 received at the first dump, 1290 at the first writer's
// end, 1290 + Moved at the second's start. Its rows, over both runs, hold
// the kernel's count since the first dump: the 50 its ticks got ahead are
// not counted again. The Wi-Fi (70 in the first run, 30 between) tells no
// speed: its bound is 100 Gbit/s, so a refusal of the card's leaves it be.
INSTANTIATE_TEST_SUITE_P(
    Rows, BetweenRunsKeeper,
    testing::Values(
        TCase{"restarted", true, true, 1800, 0, 5000, {5290, 44}, {100, 10}},
        // Killed after a flush: the bytes its ticks recorded since are made
        // up by the second start, nothing lost.
        TCase{"killed_after_a_flush", false, true, 1800, 0, 5000, {5290, 44}, {100, 10}},
        TCase{"machine_restarted", true, false, 1800, 0, 5000, {340, 34}, {70, 7}},
        // 1 Gbit/s for 60 s, with the slack: 8.75 GB at most.
        TCase{"more_than_the_link_carries",
              true,
              true,
              60,
              0,
              100'000'000'000,
              {340, 34},
              {100, 10},
              "Zindrel: eth0: 100 GB received between runs is more than the link carries "
              "in 60 s (8.75 GB); not counted"},
        TCase{"wall_clock_went_back",
              true,
              true,
              1800,
              -3600,
              5000,
              {340, 34},
              {70, 7},
              "the clock was changed since the history was last written"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A link source whose first read waits until the test lets it go: the
// keeper is still opening, its first dump not yet taken in.
class THeldLinks : public ILinkSource {
 public:
  explicit THeldLinks(std::shared_ptr<std::vector<TLink>> links) : FLinks(std::move(links)) {}
  bool Read(std::vector<TLink>& links) override {
    std::unique_lock lock(FLock);
    FReading = true;
    FChanged.notify_all();
    FChanged.wait(lock, [this] { return FLetGo; });
    links = *FLinks;
    return true;
  }
  void WaitReading() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FReading; });
  }
  void LetGo() {
    std::lock_guard lock(FLock);
    FLetGo = true;
    FChanged.notify_all();
  }

 private:
  std::shared_ptr<std::vector<TLink>> FLinks;
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FReading = false, FLetGo = false;
};

// The second writer's ticks while it opens come before its first dump,
// which counts everything since the stored counters: what they recorded
// is part of that, and counts once.
TEST(BetweenRunsKeeperOpening, TicksBeforeTheFirstDumpAreNotCountedAgain) {
  TScratchDir dir, sysNet;
  TZoneScope zone{"UTC"};
  std::filesystem::create_directories(sysNet.File("eth0/device"));
  std::ofstream(sysNet.File("eth0/speed")) << "1000\n";
  std::ofstream(dir.File("boot_id")) << "6a4c2f7e-1d0b-4e8a-9b3c-5f2e1a7d9c04\n";
  const std::string path = dir.File(THistoryStore::kFileName);
  std::atomic<std::int64_t> now = Utc(2024, 5, 10, 10, 0), boot = 86'400;
  auto links = std::make_shared<std::vector<TLink>>();
  TLink card;
  card.Index = 2;
  card.Name = "eth0";
  card.Address = kCard;
  card.Received = 1000;
  links->push_back(card);
  const auto make = [&] {
    auto keeper = std::make_unique<THistoryKeeper>(path, 60'000, [&] { return now.load(); });
    keeper->SetBoot(dir.File("boot_id"), [&] { return boot.load(); });
    return keeper;
  };
  {
    auto first = make();
    first->SetLinkSource(std::make_unique<TSharedLinks>(links), TSysfsNet(sysNet.Path()));
    ASSERT_TRUE(first->Open());
    ASSERT_TRUE(first->WaitOpened());
    (*links)[0].Received += 100;
    now += 60;
    boot += 60;
    first->FlushAtEnd(true);
  }
  // 5000 between the runs, then 200 more that the second one's first tick
  // sees before its first dump is read.
  (*links)[0].Received += 5200;
  now += 1800;
  boot += 1800;
  auto second = make();
  auto held = std::make_unique<THeldLinks>(links);
  THeldLinks& source = *held;
  second->SetLinkSource(std::move(held), TSysfsNet(sysNet.Path()));
  ASSERT_TRUE(second->Open());
  source.WaitReading();
  second->Record("eth0", kCard.data(), 200, 0);
  source.LetGo();
  ASSERT_TRUE(second->WaitOpened());
  ASSERT_TRUE(second->FlushAndWait());
  second.reset();

  THistoryStore store(path, THistoryStore::kReadOnly);
  const auto id = store.FindInterface({"eth0", kCard});
  ASSERT_TRUE(id);
  // The kernel's 100 + 5200 since the first dump.
  EXPECT_EQ(store.Totals(*id, 0, INT64_MAX / 2), (TTrafficTotals{5300, 0}));
}

}  // namespace
