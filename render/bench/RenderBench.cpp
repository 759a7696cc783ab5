// SPDX-License-Identifier: MIT
// One frame of the default skin: the background, three number pairs with
// badges and three graphs. Falls back to a synthetic skin of the same make
// when the source tree has no default skin. Then a graph drawn again whole,
// as when its automatic scale moves.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/Error.h"
#include "render/Graph.h"
#include "render/MeterFrame.h"
#include "skin/Skin.h"
#include "skin/tests/SkinTestSupport.h"

namespace {

// The size of the window's form design, with three 40-pixel graphs.
void SyntheticSkin(TMeterSkin& m, TMeterFrame& f) {
  m.FBackground = skintest::Solid(126, 29, 0xFF203040u);
  f.FBuffer.SetSize(126, 29);
  m.FCharBitmap = skintest::GlyphStrip(5, 7);
  m.FCharRect = {0, 0, 5, 7};
  m.FUnitKB = m.FUnitMB = m.FUnitKbps = m.FUnitMbps = skintest::Solid(16, 7, 0xFFFFFFFFu);
  TSkinSection* sections[] = {&m.FSectionTotal, &m.FSectionIn, &m.FSectionOut};
  TBitmap* bars[] = {&m.FGraphBarTotal, &m.FGraphBarIn, &m.FGraphBarOut};
  for (int d = 0; d < 3; ++d) {
    const std::int32_t top = 1 + 9 * d;
    *sections[d] = {{0, top, 5, 7}, {30, top, 5, 7}, {84, top, 40, 8}, {68, top, 16, 7}, 0x200000};
    f.Graph(d).SetSize(40, 8);
    f.Graph(d).PenColor = f.Graph(d).BrushColor = 0x200000;
    f.Graph(d).FillRect(0, 0, 40, 8);
    *bars[d] = skintest::Bar(8);
  }
}

void BM_RenderMeter(benchmark::State& state) {
  TMeterSkin meter;
  TMeterFrame frame;
  bool loaded = false;
  if (std::filesystem::exists(ZINDREL_SKIN_DIR)) {
    try {
      LoadMeterSkin(meter, frame, TSkinFolder(ZINDREL_SKIN_DIR));
      loaded = true;
    } catch (const EZDError& e) {
      std::fprintf(stderr, "default skin: %s\n", e.what());
    }
  }
  if (!loaded) SyntheticSkin(meter, frame);
  state.SetLabel(loaded ? "skin/default" : "synthetic 126x29");
  frame.FGraphType = static_cast<std::uint8_t>(state.range(0));
  std::int64_t i = 0;
  for (auto _ : state) {
    ++i;
    RenderMeter(meter, frame, (i * 37) % 10000, i * 12345 % 200000000, (i * 53) % 10000,
                i * 999 % 20000000, (i * 71) % 10000, i % 1000000);
    benchmark::DoNotOptimize(frame.FBuffer.Pixels());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderMeter)->Arg(0)->Arg(1)->ArgName("graph");

// A graph of side x side drawn again whole, as when its automatic scale
// moves: one pass over the graph, a full window of samples, a bar as tall.
void BM_RedrawGraph(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  const auto type = static_cast<std::uint8_t>(state.range(1));
  TBitmap graph(side, side);
  graph.PenColor = 0x200000;
  const TBitmap bar = skintest::Bar(side);
  TBitmap buffer(side, side);
  std::vector<std::int64_t> percents(static_cast<std::size_t>(side));
  for (std::size_t i = 0; i < percents.size(); ++i)
    percents[i] = static_cast<std::int64_t>(i * 37 % 101);
  const TSkinRect rect{0, 0, side, side};
  for (auto _ : state) {
    RedrawGraph(buffer, type, percents, graph, bar, rect);
    benchmark::DoNotOptimize(buffer.Pixels());
    benchmark::ClobberMemory();
  }
  // Pixels a second: the same at every size for one pass over the graph.
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_RedrawGraph)
    ->ArgsProduct({{512, 1024, 2048, 4096}, {0, 1}})
    ->ArgNames({"side", "graph"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
