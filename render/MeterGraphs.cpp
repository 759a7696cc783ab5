// SPDX-License-Identifier: MIT
#include "render/MeterGraphs.h"

#include <cstddef>
#include <utility>

#include "render/Graph.h"

// Redraws a direction's graph when its automatic full scale changes, so old columns and new ones
// share one scale. The sampler's kept rates become percents of the new scale, and RedrawGraph
// paints them in one pass. FShown remembers the scale each graph was last drawn at.
bool TGraphScales::Rescale(const TMeterSkin& skin, TMeterFrame& frame, TMeterRenderer& renderer,
                           const TMaxTransfer& configured, const TTrafficSample& sample,
                           const TTrafficSampler& sampler) {
  const struct {
    std::int64_t Configured;
    std::int64_t Scale;
    const TAutoFullScale& Automatic;
  } directions[] = {{configured.Total, sample.FullScaleTotal, sampler.AutoTotal()},
                    {configured.In, sample.FullScaleIn, sampler.AutoIn()},
                    {configured.Out, sample.FullScaleOut, sampler.AutoOut()}};
  bool redrawn = false;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& d = directions[i];
    std::int64_t& shown = FShown[i];
    if (d.Configured > 0 || d.Scale == shown) {
      // Zero forgets the automatic scale, so a nonzero one redraws the graph once the configured
      // maximum is gone.
      if (d.Configured > 0) shown = 0;
      continue;
    }
    shown = d.Scale;
    FPercents.clear();
    // Divided by 100 as RenderMeter does with usages, so redrawn columns match those drawn sample
    // by sample.
    d.Automatic.ForEachRate(
        [&](std::int64_t rate) { FPercents.push_back(TrafficUsage(rate, d.Scale) / 100); });
    const int direction = static_cast<int>(i);
    const TSkinSection& section = skin.Section(direction);
    TBitmap& graph = frame.Graph(direction);
    graph.PenColor = section.GraphColor;
    RedrawGraph(frame.FBuffer, frame.FGraphType, FPercents, graph, skin.Bar(direction),
                section.Graph);
    redrawn = true;
  }
  // The graphs changed outside the renderer, whose count of identical frames would otherwise let
  // it skip composing.
  if (redrawn) renderer.Reset();
  return redrawn;
}

// Composes the numbers of a sample already shown without adding a graph column: Render scrolls the
// graphs, so they are set aside first and put back afterwards.
void ComposeLastSample(const TMeterSkin& skin, TMeterFrame& frame, TMeterRenderer& renderer,
                       const TTrafficSample& sample) {
  TBitmap kept[] = {frame.FGraphTotal, frame.FGraphIn, frame.FGraphOut};
  const TTrafficSample& s = sample;
  renderer.Render(skin, frame, s.UsageTotal, s.RateTotal, s.UsageIn, s.RateIn, s.UsageOut,
                  s.RateOut);
  // The step just counted is undone below, so it must not count towards a settled frame.
  renderer.Reset();
  for (int d = 0; d < 3; ++d) {
    TBitmap& graph = frame.Graph(d);
    graph = std::move(kept[d]);
    const TSkinRect& rect = skin.Section(d).Graph;
    // The buffer still holds the scrolled graph; draw the restored one over it.
    frame.FBuffer.Draw(rect.Left, rect.Top, graph);
  }
}
