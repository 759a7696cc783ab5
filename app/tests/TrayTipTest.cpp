// SPDX-License-Identifier: MIT
#include "tick/TrayTip.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QStringList>

#include "app/NetworkFollow.h"
#include "app/tests/NoFreeDescriptors.h"
#include "ui/Translations.h"

namespace {

struct TTipCase {
  const char* Name;
  TTrayTipParts Parts;
  const char* Expected;
};

class TrayTipCase : public testing::TestWithParam<TTipCase> {};

TEST_P(TrayTipCase, Reads) {
  const TTipCase& c = GetParam();
  for (const QString& language : {kLanguageJapanese, kLanguageEnglish}) {
    UseLanguage(language);
    EXPECT_EQ(TrayTipText(c.Parts).toStdString(), c.Expected) << language.toStdString();
  }
  ClearLanguage();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrayTipCase,
    testing::Values(TTipCase{"Bits",
                             {QStringLiteral("wlan0"), 1'542'500, 127'500, true, {}},
                             "Zindrel — wlan0 ↓ 12.34 Mbps ↑ 1.02 Mbps"},
                    TTipCase{"Bytes",
                             {QStringLiteral("eth0"), 1'540'000, 2'000, false, {}},
                             "Zindrel — eth0 ↓ 1.54 MB/s ↑ 2.00 KB/s"},
                    TTipCase{"Idle",
                             {QStringLiteral("eth0"), 0, 0, true, {}},
                             "Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps"},
                    // A name is shown as it is, places and all.
                    TTipCase{"NameWithAPlace",
                             {QStringLiteral("x%2"), 0, 0, false, {}},
                             "Zindrel — x%2 ↓ 0.00 KB/s ↑ 0.00 KB/s"},
                    TTipCase{"NoInterface", {QString(), 5000, 5000, true, {}}, "Zindrel"},
                    // Today's totals go on a line of their own.
                    TTipCase{"TodayBelowTheRates",
                             {QStringLiteral("lo"), 0, 0, false, QStringLiteral("↓ 5 MB ↑ 1 MB")},
                             "Zindrel — lo ↓ 0.00 KB/s ↑ 0.00 KB/s\n↓ 5 MB ↑ 1 MB"},
                    // Past another platform's 63 bytes: the whole text still.
                    TTipCase{"TitleKeptWithToday",
                             {QStringLiteral("wlan0"), 1'542'500, 127'500, true,
                              QStringLiteral("Today ↓ 1.23 GB ↑ 45 MB")},
                             "Zindrel — wlan0 ↓ 12.34 Mbps ↑ 1.02 Mbps\nToday ↓ 1.23 GB ↑ 45 MB"},
                    TTipCase{"TodayWithoutAnInterface",
                             {QString(), 0, 0, true, QStringLiteral("Today ↓ 1 GB ↑ 2 MB")},
                             "Zindrel\nToday ↓ 1 GB ↑ 2 MB"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A meter of another settings file starts its tip with the file's name,
// and keeps the title, the notice and today's totals beside it.
TEST(TrayTip, NamesASettingsFileOtherThanTheUsualOne) {
  struct TSettingsCase {
    const char* Name;
    TTrayTipParts Parts;
    const char* Expected;
  };
  const QString today = QStringLiteral("Today ↓ 1 GB ↑ 2 MB");
  const QString work = QStringLiteral("~/a/work.ini");
  const TSettingsCase cases[] = {
      {"NoInterface", {QString(), 0, 0, true, {}, true, work}, "[~/a/work.ini] Zindrel"},
      {"Rates",
       {QStringLiteral("lo"), 0, 0, false, {}, true, work},
       "[~/a/work.ini] Zindrel — lo ↓ 0.00 KB/s ↑ 0.00 KB/s"},
      // What was cut at 63 bytes before: today's totals are kept.
      {"TodayKept",
       {QStringLiteral("wlan0"), 1'542'500, 127'500, true, today, true, work},
       "[~/a/work.ini] Zindrel — wlan0 ↓ 12.34 Mbps ↑ 1.02 Mbps\nToday ↓ 1 GB ↑ 2 MB"},
      {"NoticeAndToday",
       {QStringLiteral("wlan0"), 1'542'500, 127'500, true, today, false, work},
       "[~/a/work.ini] Zindrel — wlan0 ↓ 12.34 Mbps ↑ 1.02 Mbps\n"
       "Network changes not followed\nToday ↓ 1 GB ↑ 2 MB"},
      {"LongNameWhole",
       {QStringLiteral("eth0"),
        0,
        0,
        true,
        {},
        true,
        QStringLiteral("/srv/meters/a-long-name.ini")},
       "[/srv/meters/a-long-name.ini] Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps"},
  };
  UseLanguage(kLanguageEnglish);
  for (const TSettingsCase& c : cases)
    EXPECT_EQ(TrayTipText(c.Parts).toStdString(), c.Expected) << c.Name;

  TTrayTipFollower follower;
  ASSERT_TRUE(follower.Follow("lo", 0, 0, false, {}).has_value());
  follower.SetSettingsName(work);
  const std::optional<QString> tip = follower.Follow("lo", 0, 0, false, {});
  ASSERT_TRUE(tip.has_value());
  EXPECT_EQ(tip->toStdString(), "[~/a/work.ini] Zindrel — lo ↓ 0.00 KB/s ↑ 0.00 KB/s");
  ClearLanguage();
}

// Two files named alike in two folders give two names; the home folder is
// written "~" only where the path is inside it.
TEST(TrayTip, NamesTheSettingsFileByItsPath) {
  struct TNameCase {
    const char* Path;
    const char* Home;
    const char* Expected;
  };
  const TNameCase cases[] = {
      {"/home/u/a/Zindrel.ini", "/home/u", "~/a/Zindrel.ini"},
      {"/home/u/b/Zindrel.ini", "/home/u/", "~/b/Zindrel.ini"},
      // A folder whose name starts like the home folder's is not inside it.
      {"/home/u2/Zindrel.ini", "/home/u", "/home/u2/Zindrel.ini"},
      {"/etc/zindrel/work.ini", "/home/u", "/etc/zindrel/work.ini"},
      {"/etc/zindrel/work.ini", "/", "/etc/zindrel/work.ini"},
      {"/srv/work.ini", "", "/srv/work.ini"},
  };
  for (const TNameCase& c : cases)
    EXPECT_EQ(SettingsFileName(QString::fromUtf8(c.Path), QString::fromUtf8(c.Home)).toStdString(),
              c.Expected)
        << c.Path << " in " << c.Home;
}

// One row: the figures of a tick, and the tip it hands out (nullptr: none,
// the tip stays as it is).
struct TFollowStep {
  const char* Name;
  std::int64_t In;
  std::int64_t Out;
  bool UnitBps;
  const char* Today;
  const char* Expected;
};

// A steady meter, a figure that moves without changing the text, and each
// kind of change, in the order a running meter meets them.
TEST(TrayTipFollower, HandsOutATextOnlyWhenItReadsDifferently) {
  UseLanguage(kLanguageEnglish);
  const TFollowStep steps[] = {
      {"", 0, 0, true, "", nullptr},  // as at start: the title stands
      {"eth0", 0, 0, true, "", "Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps"},
      {"eth0", 0, 0, true, "", nullptr},
      {"eth0", 1'542'500, 0, true, "", "Zindrel — eth0 ↓ 12.34 Mbps ↑ 0.00 Kbps"},
      {"eth0", 1'542'501, 0, true, "", nullptr},  // the same to two decimals
      {"eth0", 1'542'501, 0, false, "", "Zindrel — eth0 ↓ 1.54 MB/s ↑ 0.00 KB/s"},
      {"wlan0", 1'542'501, 0, false, "", "Zindrel — wlan0 ↓ 1.54 MB/s ↑ 0.00 KB/s"},
      {"wlan0", 1'542'501, 0, false, "↓ 5 MB", "Zindrel — wlan0 ↓ 1.54 MB/s ↑ 0.00 KB/s\n↓ 5 MB"},
      {nullptr, 0, 0, false, "", "Zindrel"},
  };
  TTrayTipFollower follower;
  std::string last;
  for (const TFollowStep& step : steps) {
    const std::optional<QString> tip =
        follower.Follow(step.Name, step.In, step.Out, step.UnitBps, QString::fromUtf8(step.Today));
    const std::string where = std::string(step.Name != nullptr ? step.Name : "(none)") + " " +
                              std::to_string(step.In) + (step.UnitBps ? " bps" : " B/s");
    if (step.Expected == nullptr) {
      EXPECT_FALSE(tip.has_value()) << where << ": " << tip->toStdString();
    } else {
      ASSERT_TRUE(tip.has_value()) << where;
      EXPECT_EQ(tip->toStdString(), step.Expected) << where;
      last = step.Expected;
    }
    EXPECT_EQ(follower.Text().toStdString(), last) << where;
  }
  ClearLanguage();
}

// Rates that move, and only they, make a new tip at most once a second (a
// 100 ms tick's rates jitter in their last digit); any other change is told
// at once, and the rates with it.
TEST(TrayTipFollower, RatesAloneWaitASecond) {
  UseLanguage(kLanguageEnglish);
  struct TTimedStep {
    int AtMs;
    TFollowStep Step;
  };
  const TTimedStep steps[] = {
      {0, {"eth0", 0, 0, true, "", "Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps"}},
      {100, {"eth0", 1'542'500, 0, true, "", nullptr}},
      {999, {"eth0", 1'250'000, 0, true, "", nullptr}},
      {1000, {"eth0", 1'542'500, 0, true, "", "Zindrel — eth0 ↓ 12.34 Mbps ↑ 0.00 Kbps"}},
      {1100,
       {"eth0", 1'250'000, 0, true, "↓ 5 MB", "Zindrel — eth0 ↓ 10.00 Mbps ↑ 0.00 Kbps\n↓ 5 MB"}},
      {1200,
       {"wlan0", 125'000, 0, true, "↓ 5 MB", "Zindrel — wlan0 ↓ 1.00 Mbps ↑ 0.00 Kbps\n↓ 5 MB"}},
      {1300,
       {"wlan0", 125'000, 0, false, "↓ 5 MB", "Zindrel — wlan0 ↓ 125.00 KB/s ↑ 0.00 KB/s\n↓ 5 MB"}},
      {1400, {"wlan0", 250'000, 0, false, "↓ 5 MB", nullptr}},
      {2300,
       {"wlan0", 250'000, 0, false, "↓ 5 MB", "Zindrel — wlan0 ↓ 250.00 KB/s ↑ 0.00 KB/s\n↓ 5 MB"}},
  };
  TTrayTipFollower follower;
  for (const TTimedStep& timed : steps) {
    const TFollowStep& step = timed.Step;
    const std::optional<QString> tip =
        follower.Follow(step.Name, step.In, step.Out, step.UnitBps, QString::fromUtf8(step.Today),
                        std::chrono::milliseconds(timed.AtMs));
    const std::string where = std::to_string(timed.AtMs) + " ms";
    if (step.Expected == nullptr) {
      EXPECT_FALSE(tip.has_value()) << where << ": " << tip->toStdString();
    } else {
      ASSERT_TRUE(tip.has_value()) << where;
      EXPECT_EQ(tip->toStdString(), step.Expected) << where;
    }
  }
  ClearLanguage();
}

// A meter that cannot follow the network says so in its tip, below the
// rates, above today's totals.
TEST(TrayTip, TellsWhenTheNetworkIsNotFollowed) {
  struct TNoticeCase {
    const char* Name;
    TTrayTipParts Parts;
    const char* English;
    const char* Japanese;
  };
  const QString today = QStringLiteral("Today ↓ 1 GB ↑ 2 MB");
  const TNoticeCase cases[] = {
      {"NoInterface",
       {QString(), 0, 0, true, {}, false},
       "Zindrel\nNetwork changes not followed",
       "Zindrel\n回線の変化を追えず"},
      {"BelowTheRates",
       {QStringLiteral("eth0"), 0, 0, true, {}, false},
       "Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps\nNetwork changes not followed",
       "Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps\n回線の変化を追えず"},
      {"AboveToday",
       {QStringLiteral("eth0"), 0, 0, true, today, false},
       "Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps\nNetwork changes not followed\nToday ↓ 1 GB ↑ 2 MB",
       "Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps\n回線の変化を追えず\nToday ↓ 1 GB ↑ 2 MB"},
  };
  for (const TNoticeCase& c : cases) {
    UseLanguage(kLanguageEnglish);
    EXPECT_EQ(TrayTipText(c.Parts).toStdString(), c.English) << c.Name;
    UseLanguage(kLanguageJapanese);
    EXPECT_EQ(TrayTipText(c.Parts).toStdString(), c.Japanese) << c.Name;
  }
  ClearLanguage();

  // The follower hands the notice out on the next tick, figures unchanged.
  UseLanguage(kLanguageEnglish);
  TTrayTipFollower follower;
  ASSERT_TRUE(follower.Follow("eth0", 0, 0, true, {}).has_value());
  follower.SetNetworkFollowed(false);
  const std::optional<QString> tip = follower.Follow("eth0", 0, 0, true, {});
  ASSERT_TRUE(tip.has_value());
  EXPECT_EQ(tip->toStdString(),
            "Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps\nNetwork changes not followed");
  ClearLanguage();
}

// All physical interfaces: their sum first, then one line per member;
// today's totals (the sum's) below.
TEST(TrayTip, AllPhysicalGivesTheSumThenEachMember) {
  TTrayTipParts parts;
  parts.Group = true;
  parts.RateIn = 1'542'500;
  parts.RateOut = 127'500;
  parts.Members = {{QStringLiteral("eth0"), 1'000'000, 100'000},
                   {QStringLiteral("wlan0"), 542'500, 27'500}};
  parts.Today = QStringLiteral("Today ↓ 1 GB ↑ 2 MB");
  UseLanguage(kLanguageJapanese);
  EXPECT_EQ(TrayTipText(parts).toStdString(),
            "Zindrel — 物理合計 ↓ 12.34 Mbps ↑ 1.02 Mbps\n"
            "eth0 ↓ 8.00 Mbps ↑ 800.00 Kbps\n"
            "wlan0 ↓ 4.34 Mbps ↑ 220.00 Kbps\n"
            "Today ↓ 1 GB ↑ 2 MB");
  UseLanguage(kLanguageEnglish);
  parts.Today.clear();
  EXPECT_EQ(TrayTipText(parts).toStdString(),
            "Zindrel — All physical ↓ 12.34 Mbps ↑ 1.02 Mbps\n"
            "eth0 ↓ 8.00 Mbps ↑ 800.00 Kbps\n"
            "wlan0 ↓ 4.34 Mbps ↑ 220.00 Kbps");
  // No member (every one excluded, or none there): the sum alone.
  parts.Members.clear();
  EXPECT_EQ(TrayTipText(parts).toStdString(), "Zindrel — All physical ↓ 12.34 Mbps ↑ 1.02 Mbps");

  // Many members, past what another platform's tray held: every one is
  // told, the title and today's totals too.
  UseLanguage(kLanguageJapanese);
  parts.RateIn = parts.RateOut = 0;
  parts.Today = QStringLiteral("Today ↓ 1 GB ↑ 2 MB");
  for (int i = 0; i < 8; ++i) parts.Members.push_back({QStringLiteral("eth%1").arg(i), 0, 0});
  const QStringList lines = TrayTipText(parts).split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 10);
  EXPECT_EQ(lines.front().toStdString(), "Zindrel — 物理合計 ↓ 0.00 Kbps ↑ 0.00 Kbps");
  EXPECT_EQ(lines[8].toStdString(), "eth7 ↓ 0.00 Kbps ↑ 0.00 Kbps");
  EXPECT_EQ(lines.back().toStdString(), "Today ↓ 1 GB ↑ 2 MB");
  ClearLanguage();
}

// The follower tells each change of a member's figures, and nothing while
// they stand; back on one interface, the one-interface tip returns.
TEST(TrayTipFollower, FollowsTheMembersOfAllPhysical) {
  UseLanguage(kLanguageEnglish);
  TTrayTipFollower follower;
  std::vector<TMemberRates> members = {{2, "eth0", 1000, 0}, {3, "wlan0", 0, 0}};
  ASSERT_TRUE(follower.FollowGroup(members, 1000, 0, false, {}).has_value());
  EXPECT_FALSE(follower.FollowGroup(members, 1000, 0, false, {}).has_value());
  members[1].RateOut = 2000;
  const std::optional<QString> moved = follower.FollowGroup(members, 1000, 2000, false, {});
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->toStdString(),
            "Zindrel — All physical ↓ 1.00 KB/s ↑ 2.00 KB/s\n"
            "eth0 ↓ 1.00 KB/s ↑ 0.00 KB/s\n"
            "wlan0 ↓ 0.00 KB/s ↑ 2.00 KB/s");
  const std::optional<QString> one = follower.Follow("eth0", 1000, 0, false, {});
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->toStdString(), "Zindrel — eth0 ↓ 1.00 KB/s ↑ 0.00 KB/s");
  ClearLanguage();
}

// No watch to be had (no descriptor left for its socket): the reason on
// stderr, and the follow tells it does not follow.
TEST(NetworkFollow, AWatchThatCannotOpenIsToldOnStderr) {
  if (!TNoFreeDescriptors::Usable()) GTEST_SKIP() << "the sanitizers need descriptors";
  testing::internal::CaptureStderr();
  std::unique_ptr<TNetworkFollow> follow;
  {
    TNoFreeDescriptors full;
    follow = std::make_unique<TNetworkFollow>(10, nullptr);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(follow->Following());
  EXPECT_EQ(said,
            "Zindrel: not following network changes: " + std::string(std::strerror(EMFILE)) + "\n");
  EXPECT_TRUE(TNetworkFollow(10, nullptr).Following()) << "a watch with descriptors to spare";
}

}  // namespace
