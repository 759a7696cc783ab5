// SPDX-License-Identifier: MIT
#include "tools/zindrel-frame/FrameTool.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "core/BmpWriter.h"
#include "core/Error.h"
#include "render/MeterFrame.h"
#include "skin/Skin.h"

namespace {

// Renders a meter skin to a bitmap file from samples read as text. The arguments are checked
// before the skin is loaded, and then one skin and one frame serve the entire run: each sample
// line is drawn into the same frame, so a later picture can carry traces of earlier samples. The
// file is saved once, after the input ends, and a malformed line ends the run before that. The
// parsing helpers report failure as an empty optional, which RunFrameTool turns into a message and
// an exit status.
constexpr const char* kUsage =
    "usage: zindrel-frame SKIN_DIR OUT.bmp [--bytes] [--graph N]\n"
    "  reads lines of six integers from standard input:\n"
    "  UsageTotal RateTotal UsageIn RateIn UsageOut RateOut\n"
    "  (usages in hundredths of a percent, rates in bytes per second);\n"
    "  with no line, one frame of zeros\n";

struct TOptions {
  std::string SkinDir;
  std::string Out;
  bool Bytes = false;
  std::uint8_t GraphType = 0;
};

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that does not fit, so "6.5" leaves ptr at the dot and
  // is refused; a number too large for T comes back as an error in ec.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

std::optional<TOptions> ParseArgs(const std::vector<std::string>& args) {
  TOptions options;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--bytes") {
      options.Bytes = true;
    } else if (args[i] == "--graph") {
      // Steps onto the value, so that the loop does not meet it again as an argument of its own.
      if (++i == args.size()) return std::nullopt;
      const auto n = ParseWhole<unsigned>(args[i]);
      // Checked before the cast below, which would turn 256 into 0.
      if (!n || *n > 255) return std::nullopt;
      options.GraphType = static_cast<std::uint8_t>(*n);
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return std::nullopt;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) return std::nullopt;
  options.SkinDir = positional[0];
  options.Out = positional[1];
  return options;
}

// Six integers separated by blanks; a blank line is not a sample.
std::optional<std::array<std::int64_t, 6>> ParseSample(std::string_view line) {
  std::array<std::int64_t, 6> values{};
  std::size_t count = 0;
  std::size_t pos = 0;
  while (true) {
    pos = line.find_first_not_of(" \t\r", pos);
    if (pos == std::string_view::npos) break;
    // After the last field find_first_of gives npos, the largest size_t, and min turns that into
    // the line's length.
    const std::size_t end = std::min(line.find_first_of(" \t\r", pos), line.size());
    const auto value = ParseWhole<std::int64_t>(line.substr(pos, end - pos));
    // The count is tested before the store, so a seventh value is refused instead of written past
    // the array.
    if (!value || count == values.size()) return std::nullopt;
    values[count++] = *value;
    pos = end;
  }
  if (count != values.size()) return std::nullopt;
  return values;
}

}  // namespace

int RunFrameTool(const std::vector<std::string>& args, std::istream& in, std::ostream& err) {
  const std::optional<TOptions> options = ParseArgs(args);
  if (!options) {
    err << kUsage;
    return 2;
  }

  TMeterSkin skin;
  TMeterFrame frame;
  frame.FUnitBps = !options->Bytes;
  frame.FGraphType = options->GraphType;
  try {
    LoadMeterSkin(skin, frame, TSkinFolder(options->SkinDir));
  } catch (const EZDError& e) {
    err << e.what() << '\n';
    return 1;
  }

  std::string line;
  bool any = false;
  // Skipped blank lines are counted too, so the number in the message matches the input.
  for (long number = 1; std::getline(in, line); ++number) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const auto sample = ParseSample(line);
    if (!sample) {
      err << "line " << number << ": expected six integers: " << line << '\n';
      return 2;
    }
    const auto& s = *sample;
    RenderMeter(skin, frame, s[0], s[1], s[2], s[3], s[4], s[5]);
    any = true;
  }
  if (!any) RenderMeter(skin, frame, 0, 0, 0, 0, 0, 0);

  try {
    SaveBitmapToFile(frame.FBuffer, options->Out);
  } catch (const EZDError& e) {
    err << e.what() << '\n';
    return 1;
  }
  return 0;
}
