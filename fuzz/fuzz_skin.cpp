// The skin loader with skin.ini as input, over a folder of small valid
// pictures, followed by frames composed from whatever it loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>

#include "core/Error.h"
#include "render/MeterFrame.h"
#include "skin/Skin.h"
#include "skin/tests/SkinTestSupport.h"

namespace {

struct TFuzzSkin {
  TFuzzSkin() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zindrel-fuzz-skin-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    Folder = pattern;
    skintest::WritePictures(Folder, 0);
    skintest::WriteBmp(Folder + "/sub/char.bmp", skintest::GlyphStrip(3, 4));
    skintest::WriteText(Folder + "/bad.bmp", "BM not a bitmap");
    // Before every input the meter holds a complete skin, as in the program.
    skintest::WriteText(Folder + "/skin.ini", skintest::SkinIni(0));
    Base.LoadSkin(Folder);
  }
  ~TFuzzSkin() {
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  std::string Folder;
  TMeterSkin Base;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TFuzzSkin skin;
  {
    std::ofstream ini(skin.Folder + "/skin.ini", std::ios::binary | std::ios::trunc);
    ini.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TMeterSkin meter = skin.Base;
  try {
    meter.LoadSkin(skin.Folder);
  } catch (const EZDError&) {
    // A half-loaded skin is still drawn from: frames must stay safe.
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  for (std::uint8_t type : {0, 1, 2}) {
    meter.FGraphType = type;
    meter.FUnitBps = type != 1;
    RenderMeter(meter, 5000, 1234567, 100000, 12500000000, -1, kMax);
    RenderMeter(meter, std::numeric_limits<std::int64_t>::min(), -1, 9999, 99999999, 0, 0);
  }
  return 0;
}
