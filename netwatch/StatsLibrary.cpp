// SPDX-License-Identifier: MIT
#include "netwatch/StatsLibrary.h"

#include <cstring>

#include "ifmeter/ifmeter.h"

namespace StatsLibrary {
namespace {

// Wraps the ifmeter calls, which work on one process-wide selected interface, in functions that
// take the index themselves. A reader locks the mutex, selects, then reads, so no other thread
// using these functions can move the selection in between. Open and Reload raise this counter
// under the same mutex, which tells holders of an index that the list was rebuilt.
std::uint64_t gGeneration = 0;

// The selected interface's name and address.
void Identify(TInterfaceReading& reading) {
  const char* name = Ifmeter_GetName();
  reading.Name = name != nullptr ? name : "";
  if (const std::uint8_t* address = Ifmeter_GetAddress(); address != nullptr)
    std::memcpy(reading.Address.data(), address, reading.Address.size());
}

using TGuard = std::lock_guard<std::recursive_mutex>;

}  // namespace

std::recursive_mutex& Mutex() {
  // Recursive because Reload calls Open with the lock held, and callers may hold it around several
  // calls.
  static std::recursive_mutex mutex;
  return mutex;
}

void Open() {
  const TGuard lock(Mutex());
  Ifmeter_Initialize();
  ++gGeneration;
}

void Close() {
  const TGuard lock(Mutex());
  Ifmeter_Finalize();
}

void Reload() {
  const TGuard lock(Mutex());
  Ifmeter_Finalize();
  Open();
}

std::uint64_t Generation() {
  const TGuard lock(Mutex());
  return gGeneration;
}

std::vector<std::string> Names() {
  const TGuard lock(Mutex());
  std::vector<std::string> names;
  const std::int32_t count = Ifmeter_Num();
  // A negative count would become a huge size in the cast; as 0 it reserves nothing and the loop
  // does not run.
  names.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (std::int32_t i = 0; i < count; ++i) {
    Ifmeter_SetIndex(i);
    const char* name = Ifmeter_GetName();
    names.emplace_back(name != nullptr ? name : "");
  }
  return names;
}

std::vector<std::string> ReloadAndUpdate() {
  const TGuard lock(Mutex());
  Reload();
  Ifmeter_Update();
  std::vector<std::string> names;
  const std::int32_t count = Ifmeter_Num();
  names.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (std::int32_t i = 0; i < count; ++i) {
    Ifmeter_SetIndex(i);
    Ifmeter_Update();
    const char* name = Ifmeter_GetName();
    names.emplace_back(name != nullptr ? name : "");
  }
  return names;
}

TInterfaceReading Read(std::int32_t index) {
  const TGuard lock(Mutex());
  TInterfaceReading reading;
  Ifmeter_SetIndex(index);
  // The update comes before the freshness and the counters are read, so that both tell of this
  // reading.
  Ifmeter_Update();
  reading.Fresh = Ifmeter_IsFresh() != 0;
  Identify(reading);
  reading.In = Ifmeter_GetInOctets64();
  reading.Out = Ifmeter_GetOutOctets64();
  return reading;
}

TInterfaceReading Describe(std::int32_t index) {
  const TGuard lock(Mutex());
  // In and Out stay 0 here and Fresh stays true, as no update is made.
  TInterfaceReading reading;
  Ifmeter_SetIndex(index);
  Identify(reading);
  reading.Speed = Ifmeter_GetSpeed64();
  reading.Mtu = Ifmeter_GetMTU();
  return reading;
}

std::int64_t WifiBitrate(std::int32_t index) {
  const TGuard lock(Mutex());
  // The selection is not put back afterwards; the other readers select their own index first.
  Ifmeter_SetIndex(index);
  return Ifmeter_GetWifiBitrate();
}

}  // namespace StatsLibrary
