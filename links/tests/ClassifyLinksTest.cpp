// SPDX-License-Identifier: MIT
// The physical-interface rule, row by row as the README's table states it,
// over link fixtures and a sysfs tree made in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "links/Links.h"

namespace fs = std::filesystem;

namespace {

// What sysfs holds for an interface.
enum TSys { kNoEntry, kEntryOnly, kDevice, kWireless, kPhy80211Only };

struct TRow {
  TLink Link;
  TSys Sys;
  bool Physical;
  const char* Rule;
};

TLink L(std::int32_t index, const char* name, const char* kind = "", std::int32_t link = 0,
        std::int32_t master = 0) {
  TLink l;
  l.Index = index;
  l.Name = name;
  l.Kind = kind;
  l.Link = link;
  l.Master = master;
  return l;
}

TLink Loopback() {
  TLink l = L(1, "lo");
  l.Loopback = true;
  return l;
}

class SysfsTree {
 public:
  SysfsTree() {
    char pattern[] = "/tmp/zindrel-sysfs-XXXXXX";
    FRoot = mkdtemp(pattern);
  }
  ~SysfsTree() { fs::remove_all(FRoot); }
  std::string Net() const { return FRoot + "/class/net"; }
  void Add(const std::string& name, TSys sys) {
    if (sys == kNoEntry) return;
    const fs::path dir = Net() + "/" + name;
    fs::create_directories(dir);
    // The real tree's device and phy80211 are links to elsewhere in sysfs.
    if (sys == kDevice || sys == kWireless) fs::create_directory_symlink(FRoot, dir / "device");
    if (sys == kWireless) fs::create_directory(dir / "wireless");
    if (sys == kPhy80211Only) fs::create_directory_symlink(FRoot, dir / "phy80211");
  }

 private:
  std::string FRoot;
};

void Expect(const std::vector<TRow>& rows, const TSysfsNet& sysfs) {
  std::vector<TLink> links;
  for (const TRow& r : rows) links.push_back(r.Link);
  const std::vector<TLinkVerdict> verdicts = ClassifyLinks(links, sysfs);
  ASSERT_EQ(verdicts.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(verdicts[i].Physical, rows[i].Physical) << rows[i].Link.Name;
    EXPECT_STREQ(verdicts[i].Rule, rows[i].Rule) << rows[i].Link.Name;
  }
}

// One namespace holding every case, so relations (master, lower link) are
// looked up among real neighbours; the comment names the README's row.
TEST(ClassifyLinks, FollowsTheTableWithSysfs) {
  const std::vector<TRow> rows = {
      {Loopback(), kEntryOnly, false, kRuleLoopback},
      // Bond with two cards: the members count, the bond does not.
      {L(2, "bond0", "bond"), kEntryOnly, false, kRuleAggregate},
      {L(3, "eno1", "", 0, 2), kDevice, true, kRuleAggregateMember},
      {L(4, "eno2", "", 0, 2), kDevice, true, kRuleAggregateMember},
      // A veth made a bond member is still no card.
      {L(5, "vethb", "veth", 0, 2), kEntryOnly, false, kRuleVirtualKind},
      // vlan on a card: the card carries its bytes.
      {L(6, "enp3s0", ""), kDevice, true, kRuleDevice},
      {L(7, "enp3s0.10", "vlan", 6), kEntryOnly, false, kRuleVirtualKind},
      // Bridge with a card port and a veth port: the card counts, the
      // bridge and the veth do not.
      {L(8, "br0", "bridge"), kEntryOnly, false, kRuleVirtualKind},
      {L(9, "enp4s0", "", 0, 8), kDevice, true, kRuleDevice},
      {L(10, "veth1a2b", "veth", 0, 8), kEntryOnly, false, kRuleVirtualKind},
      // Wireless, told by either of its sysfs marks.
      {L(11, "wlp2s0"), kWireless, true, kRuleWireless},
      {L(12, "wlan1"), kPhy80211Only, true, kRuleWireless},
      // Tunnels and VPNs.
      {L(13, "tun0", "tun"), kEntryOnly, false, kRuleVirtualKind},
      {L(14, "wg0", "wireguard"), kEntryOnly, false, kRuleVirtualKind},
      // A card renamed: the name decides nothing while sysfs answers...
      {L(15, "uplink"), kDevice, true, kRuleDevice},
      // ...nor for a virtual link named like a card.
      {L(16, "eth7", "dummy"), kEntryOnly, false, kRuleVirtualKind},
      {L(17, "team0", "team"), kEntryOnly, false, kRuleAggregate},
      {L(18, "enp5s0", "", 0, 17), kDevice, true, kRuleAggregateMember},
      // A switch port stacked on its conduit card (no kind, a device of its
      // own): its bytes pass through the conduit, which counts.
      {L(19, "lan1", "", 6), kDevice, false, kRuleStacked},
      // No kind and no device: a software interface of a driver (ppp, a
      // legacy tunnel) or one whose device is gone.
      {L(20, "ppp0"), kEntryOnly, false, kRuleNoDevice},
      // sysfs shows another namespace (no entry for this name): the name
      // decides, for links without a kind only.
      {L(21, "eth0"), kNoEntry, true, kRuleNameCard},
      {L(22, "docker-ns"), kNoEntry, false, kRuleNameOther},
      {L(23, "eth1", "veth"), kNoEntry, false, kRuleVirtualKind},
      // A lower link outside this namespace (a veth's peer index) is no
      // stacking: only the kind decides then.
      {L(24, "macvtap0", "macvtap", 99), kEntryOnly, false, kRuleVirtualKind},
  };
  SysfsTree tree;
  for (const TRow& r : rows) tree.Add(r.Link.Name, r.Sys);
  Expect(rows, TSysfsNet(tree.Net()));
}

// Without sysfs (a container that has none) only kinds, loopback and names
// tell: cards by the names udev and the kernel give them.
TEST(ClassifyLinks, FallsBackToNamesWithoutSysfs) {
  const std::vector<TRow> rows = {
      {Loopback(), kNoEntry, false, kRuleLoopback},
      {L(2, "eth0"), kNoEntry, true, kRuleNameCard},
      {L(3, "enp0s31f6"), kNoEntry, true, kRuleNameCard},
      {L(4, "wlp3s0"), kNoEntry, true, kRuleNameCard},
      {L(5, "wwan0"), kNoEntry, true, kRuleNameCard},
      {L(6, "usb0"), kNoEntry, false, kRuleNameOther},
      // A container's own eth0 is a veth: the kind still decides first.
      {L(7, "eth1", "veth"), kNoEntry, false, kRuleVirtualKind},
      {L(8, "bond0", "bond"), kNoEntry, false, kRuleAggregate},
      {L(9, "lan1", "", 2), kNoEntry, false, kRuleStacked},
  };
  Expect(rows, TSysfsNet("/nonexistent/zindrel/class/net"));
}

}  // namespace
