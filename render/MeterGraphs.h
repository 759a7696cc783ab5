// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "measure/TrafficSampler.h"
#include "render/MeterFrame.h"
#include "skin/Skin.h"

// The automatic full scales the three graphs are drawn against (Total,
// Incoming, Outgoing). When one moves, that graph is drawn again against the
// new one from the rates of its window, which holds exactly what the graph
// shows: one pass over the graph, however wide.
class TGraphScales {
 public:
  // configured: the full scales set (above 0 a graph keeps its scale);
  // sample: this tick's, composed already; sampler: its automatic windows.
  // Returns whether any graph was drawn again; if so renderer is reset, as its
  // count of unchanged frames no longer describes the graphs.
  bool Rescale(const TMeterSkin& skin, TMeterFrame& frame, TMeterRenderer& renderer,
               const TMaxTransfer& configured, const TTrafficSample& sample,
               const TTrafficSampler& sampler);
  // The graphs were emptied (a skin load): none is drawn against a scale yet.
  void Reset() { FShown = {}; }

 private:
  std::array<std::int64_t, 3> FShown{};
  std::vector<std::int64_t> FPercents;
};

// Composes a frame of sample's figures over the graphs as they stand (freshly
// emptied by a skin load): the graphs themselves only move with the timer.
void ComposeLastSample(const TMeterSkin& skin, TMeterFrame& frame, TMeterRenderer& renderer,
                       const TTrafficSample& sample);
