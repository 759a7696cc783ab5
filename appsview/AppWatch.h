// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apptraffic/AppSampler.h"
#include "apptraffic/AppTraffic.h"
#include "links/Links.h"

class THistoryKeeper;
class TMeterTick;

// Traffic per application while someone wants it: the window of the
// applications is shown, or the history records them. Then the measuring
// runs on a thread of its own (TAppSampler) and this object, on the GUI
// thread, only receives each finished interval. Otherwise no thread runs
// and nothing at all is done.
class TAppWatch : public QObject {
  Q_OBJECT

 public:
  using TWatched = std::function<TWatchedInterfaces()>;
  // Milliseconds of a monotonic clock; seconds since the epoch (UTC).
  using TClock = std::function<std::int64_t()>;
  // Where a recorded interval goes.
  using TRecord = std::function<void(const std::string& label, const std::vector<TAppUse>& rows)>;

  static constexpr int kIntervalMs = TAppSampler::kIntervalMs;

  // links: where the counters come from (the kernel's, made when first
  // needed, when null).
  TAppWatch(std::unique_ptr<TAppTraffic> traffic, std::unique_ptr<ILinkSource> links,
            TWatched watched, QObject* parent = nullptr);
  ~TAppWatch() override;
  void SetClocks(TClock monotonicMs, TClock utcSeconds);
  // Tests drive the intervals themselves (Step) instead of the thread.
  void SetManual(bool manual) { FManual = manual; }
  // The meter's tick: how often sockets that move bytes are looked at.
  void SetTickMs(int tickMs) { FSampler.SetTickMs(tickMs); }
  int TickMs() const { return FSampler.TickMs(); }

  // The window of the applications is shown (true) or not.
  void SetViewed(bool viewed);
  // The history records the applications: each interval goes to record.
  void SetRecording(bool recording);
  void SetRecord(TRecord record) { FRecord = std::move(record); }
  bool Running() const { return FRunning; }
  // The measuring's thread runs (not with SetManual).
  bool Threaded() const { return FSampler.Running(); }

  // One interval on this thread, with SetManual only.
  void Step();

  // The last interval's applications (Other last) and its length.
  const std::vector<TAppUse>& Last() const { return FLast; }
  std::int64_t LastIntervalMs() const { return FLastIntervalMs; }
  // What this run saw of an application (by id; "" for Other) today, local
  // day, while it watched.
  struct TTotals {
    std::uint64_t Received = 0;
    std::uint64_t Sent = 0;
  };
  TTotals Today(const std::string& id) const;

 signals:
  // An interval was shared out: Last() holds it.
  void Sampled();

 private:
  void Update();
  void Receive(TAppInterval interval);

  TAppSampler FSampler;
  TWatched FWatched;
  TRecord FRecord;
  TClock FUtcSeconds;
  bool FViewed = false;
  bool FRecording = false;
  bool FManual = false;
  bool FRunning = false;
  // Intervals of an earlier run still on their way are dropped.
  std::uint64_t FRun = 0;

  std::vector<TAppUse> FLast;
  std::int64_t FLastIntervalMs = 0;
  std::string FDay;
  std::map<std::string, TTotals> FToday;
};

// The meter's choice, read afresh: the interface its tick reads, or all
// physical interfaces' members.
TWatchedInterfaces WatchedOf(const TMeterTick& tick);

// Records through the keeper while it says so; follows the check box.
void RecordThrough(TAppWatch& watch, THistoryKeeper& keeper);
