// SPDX-License-Identifier: MIT
// The router source over a scripted client: what a poll hands the reader,
// and an ending that never waits on the router.
#include "router/RouterSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Answers from a list, one per question, the last one again once it runs
// out; an answer of -1 is a router that does not answer.
class TScriptedClient : public IRouterClient {
 public:
  explicit TScriptedClient(std::vector<std::int64_t> in) : FIn(std::move(in)) {}
  bool Connect(TProblem&) override { return true; }
  bool Ask(TCounters& counters, TProblem& problem) override {
    if (Hold) Hold();
    const std::size_t at = FAsked < FIn.size() ? FAsked : FIn.size() - 1;
    ++FAsked;
    if (FIn[at] < 0) {
      problem = EZDError("scripted silence");
      return false;
    }
    counters.In = static_cast<std::uint64_t>(FIn[at]);
    counters.Out = 0;
    return true;
  }
  std::string Host() const override { return "192.0.2.1"; }
  std::string Describe() const override { return "scripted"; }

  std::function<void()> Hold;

 private:
  std::vector<std::int64_t> FIn;
  std::size_t FAsked = 0;
};

// Reads every 20 ms until done; false after 20 s.
bool ReadUntil(TRouterSource& source, const std::function<bool(const TSourceReading&)>& done,
               TSourceReading& last) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < until) {
    last = source.Read();
    if (done(last)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// An agent that has not refreshed its counters repeats them: nothing new is
// handed over until they move, and then the bytes since the last change.
TEST(RouterSource, RepeatedAnswersHoldUntilTheCountersMove) {
  TRouterSource source(
      std::make_unique<TScriptedClient>(std::vector<std::int64_t>{100, 100, 100, 400}), 1000);
  TSourceReading first, r;
  ASSERT_TRUE(ReadUntil(
      source, [](const TSourceReading& x) { return x.Fresh && x.New; }, first));
  EXPECT_FALSE(first.Same);  // the first answer is a baseline
  int held = 0;
  ASSERT_TRUE(ReadUntil(
      source,
      [&](const TSourceReading& x) {
        if (x.Fresh && !x.New) ++held;
        return x.Fresh && x.New;
      },
      r));
  EXPECT_GT(held, 0);
  EXPECT_EQ(r.In - first.In, 300);
  EXPECT_TRUE(r.Same);
  ASSERT_TRUE(first.At && r.At);
  // The three repeats in between are one span: about three poll periods.
  EXPECT_GE(*r.At - *first.At, 2500ms);
}

// Silent between two answers: no data meanwhile, with why, and the bytes
// moved while silent come with the next answer.
TEST(RouterSource, ASilenceLosesNoByte) {
  TRouterSource source(std::make_unique<TScriptedClient>(std::vector<std::int64_t>{1000, -1, 5000}),
                       1000);
  TSourceReading first, r;
  ASSERT_TRUE(ReadUntil(
      source, [](const TSourceReading& x) { return x.Fresh; }, first));
  ASSERT_TRUE(ReadUntil(
      source, [](const TSourceReading& x) { return !x.Fresh; }, r));
  EXPECT_EQ(r.State, TSourceState::NoData);
  ASSERT_TRUE(r.Problem.has_value());
  EXPECT_STREQ(r.Problem->what(), "scripted silence");
  ASSERT_TRUE(ReadUntil(
      source, [](const TSourceReading& x) { return x.Fresh && x.New; }, r));
  EXPECT_EQ(r.In - first.In, 4000);
  EXPECT_TRUE(r.Same);
}

// A question that hangs (a router that took the connection and never
// answers) holds neither the reader nor the ending.
TEST(RouterSource, AHangingQuestionHoldsNoOne) {
  // Shared with the poll thread, which finishes after the test lets it go.
  struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Asked = false, Released = false;
  };
  const auto gate = std::make_shared<TGate>();
  auto client = std::make_unique<TScriptedClient>(std::vector<std::int64_t>{1});
  client->Hold = [gate] {
    std::unique_lock<std::mutex> held(gate->Lock);
    gate->Asked = true;
    gate->Changed.notify_all();
    gate->Changed.wait_for(held, 30s, [&] { return gate->Released; });
  };
  auto source = std::make_unique<TRouterSource>(std::move(client), 1000);
  {
    std::unique_lock<std::mutex> held(gate->Lock);
    ASSERT_TRUE(gate->Changed.wait_for(held, 20s, [&] { return gate->Asked; }));
  }
  // Read does not wait for the answer.
  EXPECT_FALSE(source->Read().Fresh);
  source.reset();
  {
    std::lock_guard<std::mutex> held(gate->Lock);
    EXPECT_FALSE(gate->Released) << "the ending waited for the router";
    gate->Released = true;
  }
  gate->Changed.notify_all();
}

}  // namespace
