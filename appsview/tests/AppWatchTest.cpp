// SPDX-License-Identifier: MIT
// The watch: nothing at all while nobody wants it; the watched interfaces'
// bytes per second handed to the measuring; a new interface starts afresh.
#include "appsview/AppWatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "appsview/tests/FakeAppTraffic.h"

namespace {

// Steps a watch by hand over fake links and a fake measuring, and checks when it runs, which byte
// counts it hands over and how it totals and records them. A test starts the watch with SetViewed
// or SetRecording, which takes the baselines, then queues replies in Log->Answers and calls Second
// to set the counters, advance both clocks and make one step. The outcome is read from Log and
// from the watch itself.
class AppWatch : public testing::Test {
 protected:
  // Shared with the fakes that the watch owns, so a test can script and inspect them after handing
  // them over.
  std::shared_ptr<TFakeAppTrafficLog> Log = std::make_shared<TFakeAppTrafficLog>();
  std::shared_ptr<TFakeLinks> Links = std::make_shared<TFakeLinks>();
  TWatchedInterfaces Watched{"eth0", {"eth0"}};
  std::int64_t Ms = 1'000'000;
  std::int64_t Utc = 1'700'000'000;
  // Must stay below Log, Links and Watched: members are initialized in declaration order and this
  // one uses them. The callback reads Watched at each call, so a test can switch interfaces
  // between steps.
  TAppWatch Watch{std::make_unique<TFakeAppTraffic>(Log), std::make_unique<TFakeLinkSource>(Links),
                  [this] { return Watched; }};

  AppWatch() {
    Watch.SetClocks([this] { return Ms; }, [this] { return Utc; });
    Watch.SetManual(true);
    // The counters start above zero so that a baseline wrongly counted as traffic would show.
    Links->Links = {LinkOf("lo", 5, 5), LinkOf("eth0", 1000, 100), LinkOf("wlan0", 70, 7)};
  }
  // One second later, with the links' counters as given.
  void Second(std::vector<TLink> links) {
    Links->Links = std::move(links);
    Ms += 1000;
    Utc += 1;
    Watch.Step();
  }
};

TEST_F(AppWatch, CostsNothingWhileNeitherShownNorRecording) {
  // Gives a pending timer or queued call its chance to run before the counts are checked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(Watch.Running());
  Watch.SetViewed(false);
  Watch.SetRecording(false);
  EXPECT_FALSE(Watch.Running());
  EXPECT_TRUE(Log->Samples.empty());
  EXPECT_EQ(Links->Reads, 0);

  // Shown, then closed again: the timer goes with it.
  Watch.SetViewed(true);
  EXPECT_TRUE(Watch.Running());
  Watch.SetViewed(false);
  EXPECT_FALSE(Watch.Running());
  // Starting has already sampled, so the counts are compared with these instead of with zero.
  const std::size_t samples = Log->Samples.size();
  const int reads = Links->Reads;
  QCoreApplication::processEvents();
  EXPECT_EQ(Log->Samples.size(), samples);
  EXPECT_EQ(Links->Reads, reads);

  // Recording alone keeps it running, whatever the window does.
  Watch.SetRecording(true);
  Watch.SetViewed(true);
  Watch.SetViewed(false);
  EXPECT_TRUE(Watch.Running());
  Watch.SetRecording(false);
  EXPECT_FALSE(Watch.Running());
}

TEST_F(AppWatch, HandsOverWhatTheWatchedInterfacesMovedEachSecond) {
  Watch.SetViewed(true);
  // The start takes the baselines: nothing moved yet.
  ASSERT_EQ(Log->Samples.size(), 1u);
  EXPECT_EQ(Log->Samples[0].Interfaces, std::vector<std::string>{"eth0"});
  EXPECT_EQ(Log->Samples[0].Moved.Received, 0u);
  EXPECT_EQ(Log->Resets, 1);

  Log->Answers.push_back({AppOf("firefox", "Firefox", 3000, 200), AppOf("", "", 2000, 100)});
  // Only eth0 is watched: 6000 - 1000 received and 400 - 100 sent. The jumps of lo and wlan0 must
  // not be added.
  Second({LinkOf("lo", 9999, 9999), LinkOf("eth0", 6000, 400), LinkOf("wlan0", 999, 99)});
  ASSERT_EQ(Log->Samples.size(), 2u);
  EXPECT_EQ(Log->Samples[1].Moved.Received, 5000u);
  EXPECT_EQ(Log->Samples[1].Moved.Sent, 300u);
  EXPECT_EQ(Watch.LastIntervalMs(), 1000);
  ASSERT_EQ(Watch.Last().size(), 2u);
  EXPECT_EQ(Watch.Last()[0].Id, "firefox");

  Log->Answers.push_back({AppOf("firefox", "Firefox", 10, 0), AppOf("", "", 0, 0)});
  Second({LinkOf("eth0", 6010, 400)});
  // Both intervals add up: 3000 + 10.
  EXPECT_EQ(Watch.Today("firefox").Received, 3010u);
  EXPECT_EQ(Watch.Today("firefox").Sent, 200u);
  EXPECT_EQ(Watch.Today("").Received, 2000u);
  // An id that was never reported reads as zero.
  EXPECT_EQ(Watch.Today("curl").Received, 0u);

  // A new local day starts its totals afresh.
  Utc += 86'400;
  // No answer is queued for this step, and the 100 bytes from 6010 to 6110 count as Other's.
  Second({LinkOf("eth0", 6110, 400)});
  EXPECT_EQ(Watch.Today("firefox").Received, 0u);
  EXPECT_EQ(Watch.Today("").Received, 100u);
}

TEST_F(AppWatch, AllPhysicalAddsItsMembersAndACounterThatWentDownStartsAgain) {
  Watched = {":physical", {"eth0", "wlan0"}};
  Watch.SetViewed(true);
  Second({LinkOf("lo", 1, 1), LinkOf("eth0", 1500, 150), LinkOf("wlan0", 100, 10)});
  // eth0 went from 1000 to 1500 and wlan0 from 70 to 100; lo is not a member.
  EXPECT_EQ(Log->Samples.back().Moved.Received, 500u + 30u);
  EXPECT_EQ(Log->Samples.back().Moved.Sent, 50u + 3u);
  // wlan0 re-created: its counters start again from this reading.
  Second({LinkOf("eth0", 1600, 150), LinkOf("wlan0", 20, 2)});
  // Only eth0's 100 count. wlan0 fell from 100 to 20 and adds nothing, where a plain unsigned
  // difference would wrap to a huge number.
  EXPECT_EQ(Log->Samples.back().Moved.Received, 100u);
  EXPECT_EQ(Log->Samples.back().Moved.Sent, 0u);
  Second({LinkOf("eth0", 1600, 150), LinkOf("wlan0", 25, 2)});
  // Measured from the 20 of the reading before, not from the old 100.
  EXPECT_EQ(Log->Samples.back().Moved.Received, 5u);
}

TEST_F(AppWatch, AnotherInterfaceResetsTheMeasuringAndStartsFromABaseline) {
  Watch.SetViewed(true);
  Second({LinkOf("eth0", 2000, 100), LinkOf("wlan0", 70, 7)});
  EXPECT_EQ(Log->Resets, 1);
  Watched = {"wlan0", {"wlan0"}};
  // The switch takes effect in this step: 80 becomes wlan0's baseline, so its 10 bytes since the
  // last reading are left out.
  Second({LinkOf("eth0", 3000, 100), LinkOf("wlan0", 80, 7)});
  EXPECT_EQ(Log->Resets, 2);
  EXPECT_EQ(Log->Samples.back().Interfaces, std::vector<std::string>{"wlan0"});
  EXPECT_EQ(Log->Samples.back().Moved.Received, 0u) << "wlan0's bytes before it was watched";
  Second({LinkOf("eth0", 4000, 100), LinkOf("wlan0", 90, 8)});
  EXPECT_EQ(Log->Samples.back().Moved.Received, 10u);
  EXPECT_EQ(Log->Samples.back().Moved.Sent, 1u);
  // Another step on the same interface must not reset the measuring again.
  EXPECT_EQ(Log->Resets, 2);
}

TEST_F(AppWatch, RecordsOnlyWhileRecordingIsOn) {
  std::vector<std::pair<std::string, std::uint64_t>> recorded;
  Watch.SetRecord([&](const std::string& label, const std::vector<TAppUse>& rows) {
    for (const TAppUse& row : rows) recorded.emplace_back(label, row.Received);
  });
  Watch.SetViewed(true);
  Second({LinkOf("eth0", 1100, 100)});
  EXPECT_TRUE(recorded.empty()) << "shown only, not recording";
  Watch.SetRecording(true);
  Log->Answers.push_back({AppOf("curl", "curl", 40, 0), AppOf("", "", 10, 0)});
  Second({LinkOf("eth0", 1150, 100)});
  // Other is recorded as well, under the interface's label; 40 and 10 make up the 50 bytes eth0
  // moved.
  EXPECT_EQ(recorded,
            (std::vector<std::pair<std::string, std::uint64_t>>{{"eth0", 40}, {"eth0", 10}}));
}

}  // namespace
