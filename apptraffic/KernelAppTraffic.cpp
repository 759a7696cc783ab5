// SPDX-License-Identifier: MIT
// The kernel's traffic per application. Each look (Poll, and each Sample's
// own) is one sock_diag dump each for IPv4 and IPv6 TCP, filtered in the
// kernel to the watched interfaces' addresses, and /proc only for sockets
// that moved bytes and whose process is not known yet. Once a Sample: the
// links and addresses (what the filter is made of), the names of the
// programs that moved bytes (a rename or exec shows from then on), and,
// when Other moved bytes, who held UDP sockets.
#include "apptraffic/KernelAppTraffic.h"

#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "apptraffic/Addresses.h"
#include "apptraffic/AppIdentity.h"
#include "apptraffic/Attribution.h"
#include "apptraffic/DiagFilter.h"
#include "apptraffic/ExactFeed.h"
#include "apptraffic/ProcScan.h"
#include "apptraffic/SockDiag.h"
#include "ifmeter/linux/Netlink.h"
#include "ifmeter/linux/NetlinkSocket.h"

TAppTrafficOptions::TAppTrafficOptions() : Uid(getuid()), ExactSocket(ExactSocketPath()) {}

namespace {

using TOwner = std::shared_ptr<const TAppIdentity>;

std::vector<std::string> Sorted(const std::set<std::string>& names) {
  return {names.begin(), names.end()};
}

class TKernelAppTraffic final : public TAppTraffic {
 public:
  explicit TKernelAppTraffic(TAppTrafficOptions options)
      : FUid(options.Uid),
        FScan(options.ProcRoot, options.Uid),
        FNamer(options.ProcRoot,
               options.DataDirs.empty() ? DataDirsFromEnvironment() : options.DataDirs,
               options.Languages.empty() ? LanguagesFromEnvironment() : options.Languages),
        FExact(options.ExactSocket) {}

  bool Poll(const std::vector<std::string>& interfaces) override {
    if (!FPlacesKnown || interfaces != FInterfaces) {
      if (!ReadPlaces(interfaces)) return false;
    }
    return Look() && FMovedNow;
  }

  std::vector<TAppUse> Sample(const std::vector<std::string>& interfaces,
                              TInterfaceBytes moved) override {
    if (!ReadPlaces(interfaces) || !Look()) {
      FPending.clear();
      FClosedOf.clear();
      TAppUse other;
      other.Received = moved.Received;
      other.Sent = moved.Sent;
      return {other};
    }
    std::vector<TAppUse> rows;
    rows.reserve(FPending.size() + 1);
    for (auto& [id, app] : FPending) rows.push_back(std::move(app));
    FPending.clear();
    rows = BoundToInterfaces(std::move(rows), moved);
    TAppUse& other = rows.back();
    if (other.Received != 0 || other.Sent != 0) {
      other.ClosedOf = Sorted(FClosedOf);
      other.UdpOf = UdpHolders();
    }
    FClosedOf.clear();
    Rename();
    return rows;
  }

  void Reset() override {
    FBaselines.Reset();
    FIdentities.clear();
    FUdpOwners.clear();
    FPending.clear();
    FClosedOf.clear();
    FDeparted.clear();
    FPlacesKnown = false;
  }

 private:
  // The links, the addresses and the filters made of them.
  bool ReadPlaces(const std::vector<std::string>& interfaces) {
    FPlacesKnown = false;
    if (!FLinks.ListLinks(FLinkList) || !DumpAddresses(FRoute, FAddresses)) return false;
    FLinkNames.clear();
    bool loopback = false;
    std::vector<std::int32_t> watched;
    for (const ifmeter::TLinkInfo& link : FLinkList) {
      FLinkNames.push_back({link.Index, link.Name, link.Loopback});
      if (std::find(interfaces.begin(), interfaces.end(), link.Name) == interfaces.end()) continue;
      watched.push_back(link.Index);
      loopback = loopback || link.Loopback;
    }
    FPlaces.Set(FAddresses, FLinkNames, interfaces);
    FInterfaces = interfaces;
    // Loopback carries every address of the machine: no filter narrows it.
    FFiltered = !loopback;
    if (FFiltered) {
      std::vector<TAddress> own;
      for (const TAddress& a : FAddresses)
        if (std::find(watched.begin(), watched.end(), a.Index) != watched.end()) own.push_back(a);
      FFilter4 = LocalAddressFilter(own, AF_INET);
      FFilter6 = LocalAddressFilter(own, AF_INET6);
      FUdpFilter4 = LocalAddressFilter(own, AF_INET, true);
      FUdpFilter6 = LocalAddressFilter(own, AF_INET6, true);
    }
    FPlacesKnown = true;
    return true;
  }

  bool Dump(int family, const std::vector<std::uint8_t>& filter, bool udp) {
    // Filtered to no address at all: nothing of this family can be ours.
    if (FFiltered && filter.empty()) return true;
    const std::vector<std::uint8_t>& program = FFiltered ? filter : FNoFilter;
    return udp ? DumpUdpSockets(FDiag, family, FSockets, program)
               : DumpTcpSockets(FDiag, family, FSockets, program);
  }

  // One look at the TCP sockets: what each moved goes to its owner.
  bool Look() {
    FSockets.clear();
    if (!Dump(AF_INET, FFilter4, false) || !Dump(AF_INET6, FFilter6, false)) {
      // Without a whole dump no socket's bytes are known: start over.
      FBaselines.Reset();
      return false;
    }
    // Other users' sockets are theirs: they count in Other.
    std::erase_if(FSockets, [&](const TTcpSocket& s) { return s.Uid != FUid; });
    FBaselines.Update(FSockets, FMoved, nullptr, &FJustDeparted);
    std::unordered_set<std::uint32_t> wanted;
    bool moved = false;
    for (const TMovedSocket& m : FMoved) {
      if (!FPlaces.Watched(*m.Socket)) continue;
      moved = true;
      if (m.State->Pid == 0 && m.Socket->Inode != 0) wanted.insert(m.Socket->Inode);
    }
    if (!wanted.empty()) FindProcesses(wanted);

    for (const TMovedSocket& m : FMoved) {
      if (!FPlaces.Watched(*m.Socket)) continue;
      TSocketState& state = *m.State;
      // Still held: its process's present name. Closed: the last holder's.
      if (m.Socket->Inode != 0 && state.Pid > 0) {
        TOwner identity = Identity(state.Pid);
        if (!identity) {
          state.Pid = 0;  // its process left; whoever holds it now is looked for
          continue;
        }
        state.Owner = std::move(identity);
      }
      if (!state.Owner) continue;
      TAppUse& app = FPending[state.Owner->Id];
      if (app.Id.empty()) {
        app.Id = state.Owner->Id;
        app.Name = state.Owner->Name;
        app.Icon = state.Owner->Icon;
      }
      app.Received += m.Received;
      app.Sent += m.Sent;
    }
    FMovedNow = moved;
    // Last: it forgets destroyed sockets, which FMoved may point to.
    TakeFinalCounters();
    return true;
  }

  // What the exact helper told of destroyed sockets: the bytes since their
  // last look go to the owner they had then. Sockets gone from a look wait
  // two looks for their word (it may come a moment after); without the
  // helper, or without word, they are named in Other as closed.
  void TakeFinalCounters() {
    ++FLook;
    for (auto& [cookie, state] : FJustDeparted) FDeparted.emplace(cookie, TDeparted{state, FLook});
    FJustDeparted.clear();
    FRecords.clear();
    FExact.Drain(NowMs(), FRecords);
    for (const TExactRecord& record : FRecords) {
      TSocketState* state = nullptr;
      auto& live = FBaselines.States();
      const auto alive = live.find(record.Cookie);
      const auto gone = FDeparted.find(record.Cookie);
      if (alive != live.end())
        state = &alive->second;
      else if (gone != FDeparted.end())
        state = &gone->second.State;
      if (state != nullptr && state->Owner) Credit(*state, record);
      if (alive != live.end()) live.erase(alive);
      if (gone != FDeparted.end()) FDeparted.erase(gone);
    }
    const bool waits = FExact.Connected();
    std::erase_if(FDeparted, [&](const auto& entry) {
      if (waits && FLook - entry.second.Look < 2) return false;
      FClosedOf.insert(entry.second.State.Owner->Name);
      return true;
    });
  }

  void Credit(const TSocketState& state, const TExactRecord& record) {
    const std::uint64_t received =
        record.Received > state.Received ? record.Received - state.Received : 0;
    const std::uint64_t sent = record.Sent > state.Sent ? record.Sent - state.Sent : 0;
    if (received == 0 && sent == 0) return;
    TAppUse& app = FPending[state.Owner->Id];
    if (app.Id.empty()) {
      app.Id = state.Owner->Id;
      app.Name = state.Owner->Name;
      app.Icon = state.Owner->Icon;
    }
    app.Received += received;
    app.Sent += sent;
    FMovedNow = true;
  }

  static std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  void FindProcesses(const std::unordered_set<std::uint32_t>& wanted) {
    std::vector<int> first;
    first.reserve(FIdentities.size());
    for (const auto& [pid, identity] : FIdentities) first.push_back(pid);
    FScan.Scan(wanted, first, FFound, FAlive);
    const auto alive = [&](int pid) {
      return std::binary_search(FAlive.begin(), FAlive.end(), pid);
    };
    std::erase_if(FIdentities, [&](const auto& entry) { return !alive(entry.first); });
    // A process that holds a new socket is named afresh: its pid may have
    // been taken by another program since it was named (with no scan
    // between to see it leave), or it may run another program now (exec).
    for (const std::uint32_t inode : wanted)
      if (const auto it = FFound.find(inode); it != FFound.end()) FIdentities.erase(it->second);
    for (auto& [cookie, state] : FBaselines.States()) {
      if (state.Inode == 0 || (state.Pid > 0 && alive(state.Pid))) continue;
      const auto it = FFound.find(state.Inode);
      if (it != FFound.end())
        state.Pid = it->second;
      else if (wanted.count(state.Inode) != 0)
        state.Pid = -1;  // no process of ours holds it: it stays in Other
      else if (state.Pid > 0)
        state.Pid = 0;
    }
  }

  TOwner Identity(int pid) {
    auto it = FIdentities.find(pid);
    if (it == FIdentities.end()) {
      std::optional<TAppIdentity> identity = FNamer.Identify(pid);
      if (!identity) return nullptr;
      it = FIdentities.emplace(pid, std::make_shared<TAppIdentity>(std::move(*identity))).first;
    }
    return it->second;
  }

  // The processes named so far are named again: one that renamed itself or
  // exec'd counts under its present name from the next look on. Those that
  // left are forgotten.
  void Rename() {
    for (auto it = FIdentities.begin(); it != FIdentities.end();) {
      std::optional<TAppIdentity> now = FNamer.Identify(it->first);
      if (!now) {
        it = FIdentities.erase(it);
        continue;
      }
      if (now->Id != it->second->Id || now->Name != it->second->Name ||
          now->Icon != it->second->Icon)
        it->second = std::make_shared<TAppIdentity>(std::move(*now));
      ++it;
    }
  }

  // The names of the programs holding UDP sockets that may reach the
  // watched interfaces (unbound ones too); each socket's holder is looked
  // for once.
  std::vector<std::string> UdpHolders() {
    FSockets.clear();
    if (!Dump(AF_INET, FUdpFilter4, true) || !Dump(AF_INET6, FUdpFilter6, true)) return {};
    std::unordered_map<std::uint32_t, TOwner> owners;
    std::unordered_set<std::uint32_t> wanted;
    for (const TTcpSocket& s : FSockets) {
      if (s.Uid != FUid) continue;
      const bool unbound =
          std::all_of(s.Local.begin(), s.Local.end(), [](auto b) { return b == 0; });
      if (!unbound && !FPlaces.Watched(s)) continue;
      if (const auto it = FUdpOwners.find(s.Inode); it != FUdpOwners.end())
        owners.emplace(s.Inode, it->second);
      else
        wanted.insert(s.Inode);
    }
    if (!wanted.empty()) {
      std::vector<int> first;
      for (const auto& [pid, identity] : FIdentities) first.push_back(pid);
      FScan.Scan(wanted, first, FFound, FAlive);
      for (const std::uint32_t inode : wanted) {
        const auto it = FFound.find(inode);
        TOwner owner;
        if (it != FFound.end()) {
          if (std::optional<TAppIdentity> identity = FNamer.Identify(it->second))
            owner = std::make_shared<TAppIdentity>(std::move(*identity));
        }
        owners.emplace(inode, std::move(owner));  // null: held by none of ours
      }
    }
    FUdpOwners = std::move(owners);  // the sockets that left are forgotten
    std::set<std::string> names;
    for (const auto& [inode, owner] : FUdpOwners)
      if (owner) names.insert(owner->Name);
    return Sorted(names);
  }

  uid_t FUid;
  ifmeter::TNetlink FLinks;
  ifmeter::TNetlinkSocket FRoute{NETLINK_ROUTE};
  ifmeter::TNetlinkSocket FDiag{NETLINK_SOCK_DIAG};
  TProcScan FScan;
  TAppNamer FNamer;
  TInterfaceMap FPlaces;
  bool FPlacesKnown = false;
  bool FMovedNow = false;
  bool FFiltered = false;
  std::vector<std::string> FInterfaces;
  std::vector<std::uint8_t> FFilter4, FFilter6, FUdpFilter4, FUdpFilter6;
  const std::vector<std::uint8_t> FNoFilter;
  TSocketBaselines FBaselines;
  std::unordered_map<int, TOwner> FIdentities;
  std::unordered_map<std::uint32_t, TOwner> FUdpOwners;
  // What the looks since the last Sample found, by application id.
  std::map<std::string, TAppUse> FPending;
  std::set<std::string> FClosedOf;
  // Kept from look to look so a steady machine allocates little.
  std::vector<ifmeter::TLinkInfo> FLinkList;
  std::vector<TLinkName> FLinkNames;
  std::vector<TAddress> FAddresses;
  std::vector<TTcpSocket> FSockets;
  std::vector<TMovedSocket> FMoved;
  std::unordered_map<std::uint32_t, int> FFound;
  std::vector<int> FAlive;
  TExactFeed FExact;
  struct TDeparted {
    TSocketState State;
    std::uint64_t Look = 0;
  };
  std::unordered_map<std::uint64_t, TDeparted> FDeparted;
  std::vector<std::pair<std::uint64_t, TSocketState>> FJustDeparted;
  std::vector<TExactRecord> FRecords;
  std::uint64_t FLook = 0;
};

}  // namespace

std::unique_ptr<TAppTraffic> MakeKernelAppTraffic(TAppTrafficOptions options) {
  return std::make_unique<TKernelAppTraffic>(std::move(options));
}

std::unique_ptr<TAppTraffic> MakeKernelAppTraffic() {
  return MakeKernelAppTraffic(TAppTrafficOptions());
}
