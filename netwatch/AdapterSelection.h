// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Which interface the meter watches, kept across changes of the library's
// list. With no name it is the list's entry `Adapter` (0: the interface of
// the default route, whichever that is now); with a name it is the
// interface of that name wherever the list has it, and nothing (index -1,
// readers give zeros) while it is absent.
class TAdapterSelection {
 public:
  // The choice as stored: Adapter and AdapterName. An older file's index
  // other than 0, with no name, is turned into the name it has in the list
  // as it stands (see AdoptLegacyIndex).
  void Choose(std::int32_t adapter, const std::string& name);

  // An index other than 0 with no name (files written before names were
  // kept) becomes the name of that entry in the library's current list, so
  // that from now on it survives reordering. Nothing changes when the index
  // names no entry.
  void AdoptLegacyIndex();

  // Finds the chosen interface in the library's list as it stands. True
  // when it is still the very interface it was (same name, same kernel
  // index, same address), whose counters go on where they were: a change
  // elsewhere, or a default route that moved between gateways of the same
  // interface. False for another interface, or one re-created.
  bool Select();
  // Rebuilds the library's list, then Select.
  bool Refresh();
  // Whether Index() is of the library's list as it stands: false once
  // anyone rebuilt the list since the last Select.
  bool Current() const;

  // The index in the library's list, -1 when the named interface is absent.
  std::int32_t Index() const { return FIndex; }
  // What to store as Adapter: the index where the interface was last found.
  std::int32_t Adapter() const { return FAdapter; }
  // What to store as AdapterName; empty when following the default route or
  // an index.
  const std::string& Name() const { return FName; }

  // Where the stored choice is in the library's list as it stands (-1:
  // absent), without selecting it.
  static std::int32_t Find(std::int32_t adapter, const std::string& name);
  // The link speed of the stored choice, bits per second; 0 where unknown
  // or absent.
  static std::int64_t SpeedOf(std::int32_t adapter, const std::string& name);

 private:
  // The selected interface as the kernel knows it; an empty name for none.
  struct TIdentity {
    std::string Name;
    unsigned KernelIndex = 0;
    std::array<std::uint8_t, 6> Address{};
    bool operator==(const TIdentity&) const = default;
  };
  static TIdentity IdentityOf(std::int32_t index);

  TIdentity FIdentity;
  std::int32_t FAdapter = 0;
  std::string FName;
  std::int32_t FIndex = 0;
  std::uint64_t FGeneration = 0;
};
