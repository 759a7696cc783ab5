#include "render/MeterGraphs.h"

#include <cstddef>
#include <utility>

#include "render/Graph.h"

bool TGraphScales::Rescale(TMeterSkin& meter, TMeterRenderer& renderer,
                           const TMaxTransfer& configured, const TTrafficSample& sample,
                           const TTrafficSampler& sampler) {
  TMeterSkin& m = meter;
  const struct {
    std::int64_t Configured;
    std::int64_t Scale;
    const TAutoFullScale& Automatic;
    TBitmap& Graph;
    const TBitmap& Bar;
    const TSkinRect& Rect;
  } directions[] = {{configured.Total, sample.FullScaleTotal, sampler.AutoTotal(), m.FGraphTotal,
                     m.FGraphBarTotal, m.FSectionTotal.Graph},
                    {configured.In, sample.FullScaleIn, sampler.AutoIn(), m.FGraphIn, m.FGraphBarIn,
                     m.FSectionIn.Graph},
                    {configured.Out, sample.FullScaleOut, sampler.AutoOut(), m.FGraphOut,
                     m.FGraphBarOut, m.FSectionOut.Graph}};
  bool redrawn = false;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& d = directions[i];
    std::int64_t& shown = FShown[i];
    if (d.Configured > 0 || d.Scale == shown) {
      if (d.Configured > 0) shown = 0;
      continue;
    }
    shown = d.Scale;
    FPercents.clear();
    d.Automatic.ForEachRate(
        [&](std::int64_t rate) { FPercents.push_back(TrafficUsage(rate, d.Scale) / 100); });
    RedrawGraph(m.FBuffer, m.FGraphType, FPercents, d.Graph, d.Bar, d.Rect);
    redrawn = true;
  }
  if (redrawn) renderer.Reset();
  return redrawn;
}

void ComposeLastSample(TMeterSkin& meter, TMeterRenderer& renderer, const TTrafficSample& sample) {
  TMeterSkin& m = meter;
  const std::pair<TBitmap*, const TSkinRect*> graphs[] = {{&m.FGraphTotal, &m.FSectionTotal.Graph},
                                                          {&m.FGraphIn, &m.FSectionIn.Graph},
                                                          {&m.FGraphOut, &m.FSectionOut.Graph}};
  TBitmap empty[] = {m.FGraphTotal, m.FGraphIn, m.FGraphOut};
  const TTrafficSample& s = sample;
  renderer.Render(m, s.UsageTotal, s.RateTotal, s.UsageIn, s.RateIn, s.UsageOut, s.RateOut);
  renderer.Reset();
  for (std::size_t i = 0; i < 3; ++i) {
    *graphs[i].first = std::move(empty[i]);
    m.FBuffer.Draw(graphs[i].second->Left, graphs[i].second->Top, *graphs[i].first);
  }
}
