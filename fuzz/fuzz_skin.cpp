// SPDX-License-Identifier: MIT
// The skin loader with skin.ini as input, over small valid pictures held in
// memory, followed by frames composed from whatever it loaded.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "render/MeterFrame.h"
#include "skin/Skin.h"
#include "skin/tests/SkinTestSupport.h"

namespace {

struct TFuzzSkin {
  TFuzzSkin() : Files(skintest::MemorySkin(0)) {
    Files.Put("sub/char.bmp", EncodeBmp24(skintest::GlyphStrip(3, 4)));
    Files.Put("bad.bmp", std::string_view("BM not a bitmap"));
    // Before every input the meter holds a complete skin, as in the program.
    LoadMeterSkin(Skin, Frame, Files);
  }
  TSkinFiles Files;
  TMeterSkin Skin;
  TMeterFrame Frame;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TFuzzSkin base;
  TSkinFiles files = base.Files;
  files.Put("skin.ini", std::vector<std::uint8_t>(data, data + size));
  TMeterSkin skin = base.Skin;
  TMeterFrame frame = base.Frame;
  try {
    LoadMeterSkin(skin, frame, files);
  } catch (const EZDError&) {
    // A half-loaded skin is still drawn from: frames must stay safe.
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  for (std::uint8_t type : {0, 1, 2}) {
    frame.FGraphType = type;
    frame.FUnitBps = type != 1;
    RenderMeter(skin, frame, 5000, 1234567, 100000, 12500000000, -1, kMax);
    RenderMeter(skin, frame, std::numeric_limits<std::int64_t>::min(), -1, 9999, 99999999, 0, 0);
  }
  return 0;
}
