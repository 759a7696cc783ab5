// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Every network interface of the namespace with its 64-bit counters and its
// place among the others (kind, lower link, master), read in one kernel dump;
// and the rule that tells which of them are physical: the interfaces whose
// bytes a provider sees, each counted once. No Qt.

struct TLink {
  std::int32_t Index = 0;  // kernel ifindex
  std::string Name;
  std::array<std::uint8_t, 6> Address{};  // zeros where there is none
  std::string Kind;                       // IFLA_INFO_KIND ("veth", "bond", ...); "" for none
  std::int32_t Link = 0;                  // IFLA_LINK: the interface it sits on, 0 for none
  std::int32_t Master = 0;                // IFLA_MASTER: its bond or bridge, 0 for none
  bool Loopback = false;                  // IFF_LOOPBACK
  std::uint64_t Received = 0;             // IFLA_STATS64 rx_bytes
  std::uint64_t Sent = 0;                 // IFLA_STATS64 tx_bytes

  bool operator==(const TLink&) const = default;
};

// The links the kernel deletes, each with its final counters, as its
// notifications tell them (RTM_DELLINK). Fd becomes readable when one may
// be waiting; Take hands over every one that arrived (never blocks), in
// the order deleted. Notifications lost to a full socket are lost.
class ILinkDeletions {
 public:
  virtual ~ILinkDeletions() = default;
  virtual int Fd() const = 0;
  virtual void Take(std::vector<TLink>& deleted) = 0;
};

// Where the links come from: the kernel (MakeKernelLinkSource), or a script
// in tests. Read fills links with every interface, in kernel index order,
// from one consistent dump; false (links untouched) when no whole answer came.
class ILinkSource {
 public:
  virtual ~ILinkSource() = default;
  virtual bool Read(std::vector<TLink>& links) = 0;
  // The counters of the links of these kernel indices alone, for a reader
  // that reads a few links often: links gets each one that is still there,
  // in the order asked, with its index, name and counters (the rest left
  // empty); false (links untouched) when no whole answer came. The kernel's
  // asks for just those statistics; this one reads every link and keeps the
  // ones asked for.
  virtual bool ReadSome(const std::vector<std::int32_t>& indices, std::vector<TLink>& links);
  // A watch of the deletions in the same namespace, independent of this
  // source (its own socket: another thread may use it beside Read); none
  // where the source tells none (a script) or the watch cannot be had.
  virtual std::unique_ptr<ILinkDeletions> WatchDeletions() { return nullptr; }
};
std::unique_ptr<ILinkSource> MakeKernelLinkSource();

// What sysfs says of an interface by name: whether /sys/class/net/NAME/device
// exists, and whether it is wireless (NAME/wireless or NAME/phy80211).
// root is the class/net folder, so tests can hand a fixture tree.
class TSysfsNet {
 public:
  explicit TSysfsNet(std::string root = "/sys/class/net");
  // False when root itself is missing (no sysfs in this container):
  // classification then falls back to names.
  bool Present() const;
  // Whether NAME has a folder there at all: one that has none is not of
  // the namespace this sysfs shows (a container that did not mount its own).
  bool HasEntry(const std::string& name) const;
  bool HasDevice(const std::string& name) const;
  bool IsWireless(const std::string& name) const;
  // The link's speed as NAME/speed gives it, in Mbit/s; 0 where it says
  // none (unknown, down, a virtual link that tells none).
  std::uint64_t SpeedMbps(const std::string& name) const;

 private:
  std::string FRoot;
};

// The verdict on one link, with the rule that decided it (the README's table
// in words, for the tooltip and tests).
struct TLinkVerdict {
  bool Physical = false;
  const char* Rule = "";
};

// The rules, as TLinkVerdict::Rule names them (the README's table, row by
// row). Stable English texts; a user interface translates them.
inline constexpr const char* kRuleLoopback = "loopback";
inline constexpr const char* kRuleAggregate = "bond or team: its member cards count";
inline constexpr const char* kRuleVirtualKind = "virtual kind";
inline constexpr const char* kRuleStacked = "stacked on another interface";
inline constexpr const char* kRuleAggregateMember = "card in a bond or team";
inline constexpr const char* kRuleWireless = "wireless";
inline constexpr const char* kRuleDevice = "device";
inline constexpr const char* kRuleNoDevice = "no device";
inline constexpr const char* kRuleNameCard = "no sysfs entry: a card's name";
inline constexpr const char* kRuleNameOther = "no sysfs entry: not a card's name";

// One verdict per link, same order. See the README's table.
std::vector<TLinkVerdict> ClassifyLinks(const std::vector<TLink>& links, const TSysfsNet& sysfs);

// The AdapterName value that stores the choice "all physical interfaces".
// The kernel refuses ':' in an interface name, so no interface can be called
// so; a reader that finds another value starting with ':' follows the
// default route.
inline constexpr const char* kAllPhysicalName = ":physical";
// The AdapterName value that chooses the home router's counters (its WAN
// port, as the router publishes them): an interface of its own in the
// history, never one of the physical ones.
inline constexpr const char* kRouterName = ":router";

// Every ':' name this version knows, one a line. A command line refuses any
// other; a settings file keeps its forward-compatible reading.
inline constexpr const char* kKnownReservedNames[] = {
    kAllPhysicalName,
    kRouterName,
};
