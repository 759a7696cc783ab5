// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "apptraffic/AppTraffic.h"
#include "links/Links.h"

// The measuring as a script: each Sample answers with the next rows queued
// (Other alone, holding what moved, when none are), and every call is kept.
struct TFakeAppTrafficLog {
  struct TCall {
    std::vector<std::string> Interfaces;
    TInterfaceBytes Moved;
  };
  std::vector<TCall> Samples;
  int Resets = 0;
  std::deque<std::vector<TAppUse>> Answers;
};

class TFakeAppTraffic : public TAppTraffic {
 public:
  explicit TFakeAppTraffic(std::shared_ptr<TFakeAppTrafficLog> log) : FLog(std::move(log)) {}
  // The call is logged before the answer is chosen, so Samples holds each one. Queued rows come
  // back as the test wrote them, and nothing makes them add up to moved.
  std::vector<TAppUse> Sample(const std::vector<std::string>& interfaces,
                              TInterfaceBytes moved) override {
    FLog->Samples.push_back({interfaces, moved});
    if (FLog->Answers.empty()) {
      // Left without an Id, which is what marks the row as Other.
      TAppUse other;
      other.Received = moved.Received;
      other.Sent = moved.Sent;
      return {other};
    }
    std::vector<TAppUse> rows = std::move(FLog->Answers.front());
    FLog->Answers.pop_front();
    return rows;
  }
  // Only counts: the answers still queued stay for the next Sample.
  void Reset() override { ++FLog->Resets; }

 private:
  // Shared, because the sampler takes the fake over by unique_ptr: the test keeps its own pointer
  // to queue answers and read the calls.
  std::shared_ptr<TFakeAppTrafficLog> FLog;
};

// Links whose counters the test sets; Reads counts the dumps.
struct TFakeLinks {
  std::vector<TLink> Links;
  int Reads = 0;
};

class TFakeLinkSource : public ILinkSource {
 public:
  explicit TFakeLinkSource(std::shared_ptr<TFakeLinks> links) : FLinks(std::move(links)) {}
  bool Read(std::vector<TLink>& links) override {
    ++FLinks->Reads;
    // A copy of what the test set: two reads with no change between them show no bytes moved.
    links = FLinks->Links;
    return true;
  }

 private:
  std::shared_ptr<TFakeLinks> FLinks;
};

inline TLink LinkOf(const std::string& name, std::uint64_t received, std::uint64_t sent) {
  TLink link;
  link.Name = name;
  link.Received = received;
  link.Sent = sent;
  return link;
}

inline TAppUse AppOf(const std::string& id, const std::string& name, std::uint64_t received,
                     std::uint64_t sent, const std::string& icon = {}) {
  TAppUse app;
  app.Id = id;
  app.Name = name;
  app.Icon = icon;
  app.Received = received;
  app.Sent = sent;
  return app;
}
