// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The one door to the statistics library (ifmeter.h): nothing else in the
// program calls it. The library keeps one selected interface for the whole
// process; here every reading names the interface it is of, so no result
// depends on what some other caller selected before. The library is not
// thread-safe: each call here holds Mutex(), and a caller whose calls must
// see one list (find, then read) holds it across them.
namespace StatsLibrary {

// The one lock of the library's process-wide state; the meter's tick holds
// it over a whole tick, so the tick's own state shares it.
std::recursive_mutex& Mutex();

// One interface as the library reports it: Read gives the counters and
// their freshness, Describe the speed and MTU (which may cost the kernel a
// question, so the tick does not ask them).
struct TInterfaceReading {
  std::string Name;  // empty: no interface at that index (or it vanished)
  std::array<std::uint8_t, 6> Address{};
  std::int64_t In = 0;
  std::int64_t Out = 0;
  std::int64_t Speed = 0;  // bits per second, 0 where unknown
  std::int32_t Mtu = 0;
  bool Fresh = true;  // false: the update failed, the counters are older
};

// Builds the library's list of interfaces.
void Open();
// Releases it; readings are empty until the next Open.
void Close();
// Builds the list afresh (a changed network). Indices may now name other
// interfaces: see Generation.
void Reload();
// Counts every Open and Reload: an index taken from an earlier list must be
// looked up again when this has moved.
std::uint64_t Generation();

// The names of the list, in its order.
std::vector<std::string> Names();
// Builds the list afresh (as Reload) and updates every interface in it once,
// as a list shown to the user wants them; their names, in order.
std::vector<std::string> ReloadAndUpdate();
// Updates the interface at index and reads its name, address and counters.
TInterfaceReading Read(std::int32_t index);
// Reads the name, address, speed and MTU of the interface at index, without
// updating its counters.
TInterfaceReading Describe(std::int32_t index);
// The bitrate the Wi-Fi interface at index negotiated, bits per second, as
// the kernel reports it now; 0 for any other link. Asks the kernel each
// time: for a figure shown to the user, not for a tick.
std::int64_t WifiBitrate(std::int32_t index);

}  // namespace StatsLibrary
