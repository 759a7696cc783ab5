// SPDX-License-Identifier: MIT
// The line format that scripts the fake library from a file (described in
// ifmeter/ifmeter_fake.h).
#ifndef IFMETER_FAKE_FAKESCRIPT_H
#define IFMETER_FAKE_FAKESCRIPT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ifmeter {

struct TScriptInterface {
  std::string Name;
  uint8_t Address[6] = {};
  int64_t Speed = 0;  // bits per second
  int32_t MTU = 0;
};

struct TScriptCounters {
  enum class TKind { None, Rate, Steps } Kind = TKind::None;
  int64_t InRate = 0, OutRate = 0;    // bytes per second
  int64_t InStart = 0, OutStart = 0;  // for Rate
  std::vector<std::pair<int64_t, int64_t>> Steps;
};

struct TFakeScript {
  std::vector<TScriptInterface> Interfaces;
  std::vector<std::pair<std::string, TScriptCounters>> Counters;  // by interface name

  const TScriptCounters* CountersOf(std::string_view name) const;
};

// Parses a whole script. On a malformed line returns false with `error`
// naming the line ("line 3: ..."); `script` is then unspecified.
bool ParseFakeScript(std::string_view text, TFakeScript& script, std::string& error);

}  // namespace ifmeter

#endif
