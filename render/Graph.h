// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "core/Bitmap.h"
#include "skin/Skin.h"

// Advances one direction's graph by a sample of percent P: scrolls the graph
// one column left, clears the new right column with the graph's pen colour,
// draws the bar up to the level in the style graphType (0 normal, 1 flame,
// anything else no bar) and copies the graph into buffer at rect's corner.
// rect's Width and Height are the graph's. Allocates nothing.
void DrawGraph(TBitmap& buffer, std::uint8_t graphType, std::int64_t percent, TBitmap& graph,
               const TBitmap& bar, const TSkinRect& rect);

// Draws the graph again whole from the percents of its newest columns, oldest
// first, and copies it into buffer: the same pixels as DrawGraph with percent
// 0 for each column older than those given, then with each percent in turn,
// but in one pass over the graph rather than one scroll per column. Percents
// beyond the graph's width scroll out. Allocates a column's and a row's worth.
void RedrawGraph(TBitmap& buffer, std::uint8_t graphType, std::span<const std::int64_t> percents,
                 TBitmap& graph, const TBitmap& bar, const TSkinRect& rect);

// The graph row of a level of percent P in a graph H rows high:
// round(H - P*H/100), ties to even; not clamped to the graph.
std::int32_t GraphLevel(std::int64_t percent, std::int32_t height);
