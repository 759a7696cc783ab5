// SPDX-License-Identifier: MIT
#include "tick/ThreadTick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ifmeter/ifmeter_fake.h"
#include "netwatch/StatsLibrary.h"
#include "tick/TickLock.h"
#include "tick/TickThread.h"

namespace {

const std::string kSkin = ZINDREL_SOURCE_DIR "/skin/default";
constexpr std::uint32_t kWindow = 0x2a00007;

// A window that keeps what was put to it, as a server would.
class TMirrorPort : public IFramePort {
 public:
  bool Aim(std::uint32_t window) override {
    Aimed = window;
    return window == kWindow;
  }
  bool Put(const std::uint32_t* frame, int stride, int rows, int left, int top, int width,
           int height) override {
    if (Refuse) return false;
    if (Pixels.size() != static_cast<std::size_t>(stride) * rows) Pixels.assign(stride * rows, 0);
    Stride = stride;
    for (int y = top; y < top + height; ++y)
      std::memcpy(&Pixels[y * stride + left], &frame[y * stride + left], width * 4);
    ++Puts;
    LastWidth = width;
    LastHeight = height;
    return true;
  }
  bool Shows(const TBitmap& frame) const {
    return Stride == frame.Width() &&
           Pixels.size() == static_cast<std::size_t>(frame.Width()) * frame.Height() &&
           std::memcmp(Pixels.data(), frame.Pixels(), Pixels.size() * 4) == 0;
  }

  std::uint32_t Aimed = 0;
  bool Refuse = false;
  std::vector<std::uint32_t> Pixels;
  int Stride = 0;
  int Puts = 0;
  int LastWidth = 0, LastHeight = 0;
};

class ThreadTick : public testing::Test {
 protected:
  void SetUp() override {
    IfmeterFake_Reset();
    IfmeterFake_AddInterface("eth0", nullptr, 100'000'000, 1500);
    IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
    StatsLibrary::Open();
    TSettings settings;
    settings.MaxTransferTotal = settings.MaxTransferIn = settings.MaxTransferOut = 12'500'000;
    Tick.Configure(settings);
    Tick.Selection().Choose(0, "");
    Tick.Selection().Select();
    Tick.LoadSkin(TSkinFolder(kSkin));
  }
  void TearDown() override {
    StatsLibrary::Close();
    IfmeterFake_Reset();
  }
  void Counters(std::int64_t in, std::int64_t out) {
    const TTickLock lock;
    IfmeterFake_SetCounters(0, in, out);
    Now += std::chrono::seconds(1);
  }

  std::chrono::nanoseconds Now{0};
  TMeterTick Tick{[this] {
    const TTickLock lock;
    return Now;
  }};
  TMirrorPort Port;
  std::vector<TTickNews> Posted;
  std::vector<TTrafficSample> Sampled;
  TThreadTick Thread{Tick, Port,
                     TThreadTick::THooks{
                         .Sampled = [this](const TTrafficSample& s) { Sampled.push_back(s); },
                         .Post = [this](TTickNews news) { Posted.push_back(std::move(news)); },
                         .Failed = {},
                     }};
};

// Qt hears of a tick only for what it owns: the whole first frame, an
// activity that changed, a tip that reads differently. The boxes go through
// the port, and what the port shows is the frame, tick after tick.
TEST_F(ThreadTick, PutsTheBoxesAndPostsOnlyWhatTheToolkitOwns) {
  Thread.Aim(kWindow);
  EXPECT_EQ(Port.Aimed, kWindow);
  EXPECT_FALSE(Thread.Ticking()) << "no thread was started: nothing ticks";

  Counters(0, 0);
  Thread.Step();
  ASSERT_EQ(Posted.size(), 1u);
  ASSERT_TRUE(Posted[0].Frame);
  EXPECT_TRUE(Posted[0].Frame->Whole) << "the first frame is the toolkit's to paint whole";
  EXPECT_EQ(Posted[0].Activity, TActivity::Idle);
  EXPECT_TRUE(Posted[0].Tip);
  EXPECT_EQ(Port.Puts, 0);
  Thread.Painted();

  // 10 Mbit/s in and 1 out: the frame changes, the activity and the tip too.
  Counters(1'250'000, 125'000);
  Thread.Step();
  ASSERT_EQ(Posted.size(), 2u);
  EXPECT_FALSE(Posted[1].Frame) << "the box went through the port";
  EXPECT_EQ(Posted[1].Activity, TActivity::InOut);
  ASSERT_TRUE(Posted[1].Tip);
  EXPECT_EQ(Posted[1].Tip->toStdString(), "Zindrel — eth0 ↓ 10.00 Mbps ↑ 1.00 Mbps");
  EXPECT_TRUE(Port.Shows(Tick.Frame().FBuffer)) << "after a paint the first put is whole";

  // The same rates again: the graphs scroll, nothing else changes.
  for (int i = 0; i < 3; ++i) {
    Counters(1'250'000 * (i + 2), 125'000 * (i + 2));
    Thread.Step();
    EXPECT_EQ(Posted.size(), 2u) << "tick " << i;
    EXPECT_TRUE(Port.Shows(Tick.Frame().FBuffer)) << "tick " << i;
  }
  EXPECT_LT(Port.LastWidth * Port.LastHeight,
            Tick.Frame().FBuffer.Width() * Tick.Frame().FBuffer.Height())
      << "a steady meter puts less than the whole frame";
  EXPECT_EQ(Sampled.size(), 5u);

  // A port that cannot put hands the box to the toolkit.
  Port.Refuse = true;
  Counters(1'250'000 * 6, 500'000);
  Thread.Step();
  ASSERT_EQ(Posted.size(), 3u);
  ASSERT_TRUE(Posted[2].Frame);
  EXPECT_FALSE(Posted[2].Frame->Whole);
  EXPECT_FALSE(Posted[2].Frame->Box.Empty());
  EXPECT_EQ(Posted[2].Activity, TActivity::In);

  // A new tray icon is told the activity on the next tick.
  Port.Refuse = false;
  Thread.ForgetActivity();
  Counters(1'250'000 * 7, 500'000);
  Thread.Step();
  ASSERT_EQ(Posted.size(), 4u);
  EXPECT_EQ(Posted[3].Activity, TActivity::In);
}

// A window the port cannot take (another visual) leaves the ticks on the
// toolkit's road; one that it can, once the thread runs, is ticked.
TEST_F(ThreadTick, TicksOnlyAWindowThePortTakes) {
  ASSERT_TRUE(Thread.Start());
  EXPECT_FALSE(Thread.Aim(0x1234));
  EXPECT_FALSE(Thread.Ticking());
  EXPECT_TRUE(Thread.Aim(kWindow));
  EXPECT_TRUE(Thread.Ticking());
  Thread.Stop();
  EXPECT_FALSE(Thread.Ticking());
  EXPECT_EQ(Port.Aimed, 0u) << "a stopped thread lets go of the window";
}

// Steps come at the interval until disarmed, and not one after; a step that
// throws is told once and no step runs until Resume.
TEST(TickThread, StepsUntilDisarmedAndWaitsAfterAFailure) {
  std::mutex m;
  std::condition_variable cv;
  int steps = 0;
  int failures = 0;
  bool disarmed = false;
  bool stepAfterDisarm = false;
  bool fail = false;
  std::uint64_t stepsAtFailure = 0;
  TTickThread* self = nullptr;
  TTickThread thread(
      [&] {
        std::lock_guard lock(m);
        if (disarmed) stepAfterDisarm = true;
        ++steps;
        cv.notify_all();
        if (fail) throw std::runtime_error("読めません");
      },
      [&](std::exception_ptr) {
        std::lock_guard lock(m);
        ++failures;
        stepsAtFailure = self->Steps();
        cv.notify_all();
      });
  self = &thread;
  ASSERT_TRUE(thread.Start());
  thread.SetInterval(2);
  thread.Arm(true);
  const auto until = [&](auto done) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(20), done);
  };
  ASSERT_TRUE(until([&] { return steps >= 3; }));
  thread.Arm(false);
  {
    std::lock_guard lock(m);
    disarmed = true;
    fail = true;
  }
  EXPECT_FALSE(thread.Armed());

  {
    std::lock_guard lock(m);
    disarmed = false;
  }
  thread.Arm(true);
  ASSERT_TRUE(until([&] { return failures == 1; }));
  const std::uint64_t first = stepsAtFailure;
  thread.Resume();
  ASSERT_TRUE(until([&] { return failures == 2; }));
  EXPECT_EQ(stepsAtFailure, first + 1) << "no step ran between a failure and Resume";
  thread.Arm(false);
  std::lock_guard lock(m);
  EXPECT_FALSE(stepAfterDisarm);
}

// The window's thread sets the tick up, reloads skins, reads the options'
// figures, rebuilds the library's list and reads the frame while the thread
// ticks every millisecond: each under the tick's lock, so the library and
// the tick see one thread at a time (ThreadSanitizer tells otherwise).
TEST_F(ThreadTick, TheWindowsThreadAndTheTickShareTheLock) {
  ASSERT_TRUE(Thread.Start());
  Thread.SetInterval(1);
  ASSERT_TRUE(Thread.Aim(kWindow));
  TSettings settings;
  std::int64_t in = 0;
  for (int i = 0; Thread.Steps() < 200 && i < 2'000'000; ++i) {
    in += 100'000;
    Counters(in, in / 10);
    settings.UnitBps = (i % 2) == 0;
    Tick.Configure(settings);
    if (i % 50 == 0) Tick.LoadSkin(TSkinFolder(kSkin));
    TOptionInformation info;
    Tick.FillOptions(info);
    if (i % 20 == 0) StatsLibrary::ReloadAndUpdate();
    Tick.Selection().Select();
    const TTickLock lock;
    const TBitmap& frame = Tick.Frame().FBuffer;
    std::uint32_t sum = 0;
    for (std::int32_t p = 0; p < frame.Width() * frame.Height(); ++p) sum += frame.Pixels()[p];
    EXPECT_NE(sum, 1u);
    Tick.TrayTip().Text();
  }
  Thread.Stop();
  EXPECT_GE(Thread.Steps(), 200u);
}

}  // namespace
