// SPDX-License-Identifier: MIT
// Which links are physical: the rule of the README's table "Which
// interfaces are physical", first matching row first.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <unordered_map>

#include "links/Links.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Kinds whose bytes a physical interface also carries, or that never reach
// a wire of their own: tunnels and VPNs (their payload leaves again through
// a card), links stacked on another one (vlan, macvlan, ipvlan: the lower
// card counts them), software switches and aggregates (bridge, bond, team,
// vrf: their ports count them), and pure software (veth, dummy, ifb, nlmon).
constexpr std::string_view kVirtualKinds[] = {
    "amt",    "bareudp", "batadv", "bond",   "bridge",   "dummy",     "erspan",  "geneve",
    "gre",    "gretap",  "gtp",    "hsr",    "ifb",      "ip6erspan", "ip6gre",  "ip6gretap",
    "ip6tnl", "ipip",    "ipvlan", "ipvtap", "macsec",   "macvlan",   "macvtap", "netkit",
    "nlmon",  "rmnet",   "sit",    "team",   "tun",      "vcan",      "veth",    "vlan",
    "vrf",    "vti",     "vti6",   "vxlan",  "wireguard"};

bool IsVirtualKind(const std::string& kind) {
  return std::find(std::begin(kVirtualKinds), std::end(kVirtualKinds), kind) !=
         std::end(kVirtualKinds);
}

bool IsAggregateKind(const std::string& kind) {
  return kind == "bond" || kind == "team";
}

// The names udev and the kernel give network cards, Wi-Fi and mobile
// broadband: en* (enp3s0, eno1, ens33, enx...), eth*, wl* (wlan0, wlp2s0),
// ww* (wwan0, wwp0s20f0u6).
bool LooksLikeCard(const std::string& name) {
  for (std::string_view prefix : {"en", "eth", "wl", "ww"}) {
    if (name.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

}  // namespace

TSysfsNet::TSysfsNet(std::string root) : FRoot(std::move(root)) {}

bool TSysfsNet::Present() const {
  return Exists(FRoot);
}

bool TSysfsNet::HasEntry(const std::string& name) const {
  return !name.empty() && Exists(FRoot + "/" + name);
}

bool TSysfsNet::HasDevice(const std::string& name) const {
  return !name.empty() && Exists(FRoot + "/" + name + "/device");
}

bool TSysfsNet::IsWireless(const std::string& name) const {
  return !name.empty() &&
         (Exists(FRoot + "/" + name + "/wireless") || Exists(FRoot + "/" + name + "/phy80211"));
}

std::uint64_t TSysfsNet::SpeedMbps(const std::string& name) const {
  if (name.empty() || name.find('/') != std::string::npos) return 0;
  std::FILE* file = std::fopen((FRoot + "/" + name + "/speed").c_str(), "re");
  if (file == nullptr) return 0;
  long long speed = 0;
  // A link that is down, or tells none, reads as -1 or fails to read.
  const bool read = std::fscanf(file, "%lld", &speed) == 1;
  std::fclose(file);
  return read && speed > 0 ? static_cast<std::uint64_t>(speed) : 0;
}

std::vector<TLinkVerdict> ClassifyLinks(const std::vector<TLink>& links, const TSysfsNet& sysfs) {
  std::unordered_map<std::int32_t, const TLink*> byIndex;
  byIndex.reserve(links.size());
  for (const TLink& link : links) byIndex.emplace(link.Index, &link);
  const bool haveSysfs = sysfs.Present();

  std::vector<TLinkVerdict> verdicts;
  verdicts.reserve(links.size());
  for (const TLink& link : links) {
    const auto verdict = [&](bool physical, const char* rule) {
      verdicts.push_back(TLinkVerdict{physical, rule});
    };
    if (link.Loopback) {
      verdict(false, kRuleLoopback);
      continue;
    }
    if (IsAggregateKind(link.Kind)) {
      verdict(false, kRuleAggregate);
      continue;
    }
    if (IsVirtualKind(link.Kind)) {
      verdict(false, kRuleVirtualKind);
      continue;
    }
    // Stacked on another interface of this namespace (a DSA switch port on
    // its conduit, a driver's sub-interface): the lower one carries its bytes.
    if (link.Link != 0 && link.Link != link.Index && byIndex.count(link.Link) != 0) {
      verdict(false, kRuleStacked);
      continue;
    }
    const auto master = byIndex.find(link.Master);
    const bool aggregated =
        link.Master != 0 && master != byIndex.end() && IsAggregateKind(master->second->Kind);
    // A sysfs that does not know this interface shows another namespace
    // (a container that did not mount its own): only the name can tell.
    if (!haveSysfs || (link.Kind.empty() && !sysfs.HasEntry(link.Name))) {
      const bool card = LooksLikeCard(link.Name);
      verdict(card, card ? kRuleNameCard : kRuleNameOther);
      continue;
    }
    if (sysfs.IsWireless(link.Name)) {
      verdict(true, aggregated ? kRuleAggregateMember : kRuleWireless);
    } else if (sysfs.HasDevice(link.Name)) {
      verdict(true, aggregated ? kRuleAggregateMember : kRuleDevice);
    } else {
      verdict(false, kRuleNoDevice);
    }
  }
  return verdicts;
}
