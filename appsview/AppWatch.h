// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apptraffic/AppTraffic.h"
#include "links/Links.h"

class QTimer;
class THistoryKeeper;
class TMeterTick;

// The interfaces whose traffic is shared out among the applications: the
// one the meter reads, or the members of all physical interfaces; Label
// names them in the history (the interface's name, or kAllPhysicalName).
struct TWatchedInterfaces {
  std::string Label;
  std::vector<std::string> Names;

  bool operator==(const TWatchedInterfaces&) const = default;
};

// Traffic per application while someone wants it: the window of the
// applications is shown, or the history records them. Then, once a second,
// it reads the watched interfaces' counters (one dump of the links) and
// hands what they moved to the measuring, which shares it out. Otherwise
// it has no timer and does nothing at all.
class TAppWatch : public QObject {
  Q_OBJECT

 public:
  using TWatched = std::function<TWatchedInterfaces()>;
  // Milliseconds of a monotonic clock; seconds since the epoch (UTC).
  using TClock = std::function<std::int64_t()>;
  // Where a recorded interval goes.
  using TRecord = std::function<void(const std::string& label, const std::vector<TAppUse>& rows)>;

  static constexpr int kIntervalMs = 1000;

  // links: where the counters come from (the kernel's, made when first
  // needed, when null).
  TAppWatch(std::unique_ptr<TAppTraffic> traffic, std::unique_ptr<ILinkSource> links,
            TWatched watched, QObject* parent = nullptr);
  ~TAppWatch() override;
  void SetClocks(TClock monotonicMs, TClock utcSeconds);

  // The window of the applications is shown (true) or not.
  void SetViewed(bool viewed);
  // The history records the applications: each interval goes to record.
  void SetRecording(bool recording);
  void SetRecord(TRecord record) { FRecord = std::move(record); }
  bool Running() const;
  QTimer* Timer() const { return FTimer; }

  // One interval: what the timer runs each second.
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

  std::unique_ptr<TAppTraffic> FTraffic;
  std::unique_ptr<ILinkSource> FLinks;
  TWatched FWatched;
  TRecord FRecord;
  TClock FMonotonicMs;
  TClock FUtcSeconds;
  QTimer* FTimer;
  bool FViewed = false;
  bool FRecording = false;

  // Since the last start or change of interfaces.
  TWatchedInterfaces FCurrent;
  bool FFresh = true;
  struct TCounters {
    std::uint64_t Received = 0;
    std::uint64_t Sent = 0;
  };
  std::map<std::string, TCounters> FCounters;
  std::vector<TLink> FLinkList;
  std::int64_t FLastMs = 0;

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
