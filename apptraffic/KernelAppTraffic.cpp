// SPDX-License-Identifier: MIT
// The kernel's traffic per application: per Sample, one address dump, one
// sock_diag dump each for IPv4 and IPv6 TCP, and /proc only for sockets
// that moved bytes and whose process is not known yet.
#include "apptraffic/KernelAppTraffic.h"

#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "apptraffic/Addresses.h"
#include "apptraffic/AppIdentity.h"
#include "apptraffic/Attribution.h"
#include "apptraffic/ProcScan.h"
#include "apptraffic/SockDiag.h"
#include "ifmeter/linux/Netlink.h"
#include "ifmeter/linux/NetlinkSocket.h"

TAppTrafficOptions::TAppTrafficOptions() : Uid(getuid()) {}

namespace {

std::vector<TAppUse> OtherOnly(TInterfaceBytes moved) {
  TAppUse other;
  other.Received = moved.Received;
  other.Sent = moved.Sent;
  return {other};
}

class TKernelAppTraffic final : public TAppTraffic {
 public:
  explicit TKernelAppTraffic(TAppTrafficOptions options)
      : FUid(options.Uid),
        FScan(options.ProcRoot, options.Uid),
        FNamer(options.ProcRoot,
               options.DataDirs.empty() ? DataDirsFromEnvironment() : options.DataDirs,
               options.Languages.empty() ? LanguagesFromEnvironment() : options.Languages) {}

  std::vector<TAppUse> Sample(const std::vector<std::string>& interfaces,
                              TInterfaceBytes moved) override {
    if (!ReadSockets(interfaces)) {
      // Without a whole dump no socket's bytes are known: start over.
      FBaselines.Reset();
      return OtherOnly(moved);
    }
    FBaselines.Update(FSockets, FMoved);
    std::unordered_set<std::uint32_t> wanted;
    for (const TMovedSocket& m : FMoved)
      if (m.State->Pid == 0 && FPlaces.Watched(*m.Socket)) wanted.insert(m.Socket->Inode);
    if (!wanted.empty()) FindProcesses(wanted);

    std::map<std::string, TAppUse> apps;
    for (const TMovedSocket& m : FMoved) {
      if (m.State->Pid <= 0 || !FPlaces.Watched(*m.Socket)) continue;
      const TAppIdentity* identity = Identity(m.State->Pid);
      if (identity == nullptr) {
        m.State->Pid = 0;  // its process left; whoever holds it now is looked for
        continue;
      }
      TAppUse& app = apps[identity->Id];
      if (app.Id.empty()) {
        app.Id = identity->Id;
        app.Name = identity->Name;
        app.Icon = identity->Icon;
      }
      app.Received += m.Received;
      app.Sent += m.Sent;
    }
    std::vector<TAppUse> rows;
    rows.reserve(apps.size() + 1);
    for (auto& [id, app] : apps) rows.push_back(std::move(app));
    return BoundToInterfaces(std::move(rows), moved);
  }

  void Reset() override {
    FBaselines.Reset();
    FIdentities.clear();
  }

 private:
  bool ReadSockets(const std::vector<std::string>& interfaces) {
    if (!FLinks.ListLinks(FLinkList) || !DumpAddresses(FRoute, FAddresses)) return false;
    FLinkNames.clear();
    for (const ifmeter::TLinkInfo& link : FLinkList)
      FLinkNames.push_back({link.Index, link.Name, link.Loopback});
    FPlaces.Set(FAddresses, FLinkNames, interfaces);
    FSockets.clear();
    if (!DumpTcpSockets(FDiag, AF_INET, FSockets) || !DumpTcpSockets(FDiag, AF_INET6, FSockets))
      return false;
    // Other users' sockets are theirs: they count in Other.
    std::erase_if(FSockets, [&](const TTcpSocket& s) { return s.Uid != FUid; });
    return true;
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
      if (state.Pid > 0 && alive(state.Pid)) continue;
      const auto it = FFound.find(state.Inode);
      if (it != FFound.end())
        state.Pid = it->second;
      else if (wanted.count(state.Inode) != 0)
        state.Pid = -1;  // no process of ours holds it: it stays in Other
      else if (state.Pid > 0)
        state.Pid = 0;
    }
  }

  const TAppIdentity* Identity(int pid) {
    auto it = FIdentities.find(pid);
    if (it == FIdentities.end()) {
      std::optional<TAppIdentity> identity = FNamer.Identify(pid);
      if (!identity) return nullptr;
      it = FIdentities.emplace(pid, std::move(*identity)).first;
    }
    return &it->second;
  }

  uid_t FUid;
  ifmeter::TNetlink FLinks;
  ifmeter::TNetlinkSocket FRoute{NETLINK_ROUTE};
  ifmeter::TNetlinkSocket FDiag{NETLINK_SOCK_DIAG};
  TProcScan FScan;
  TAppNamer FNamer;
  TInterfaceMap FPlaces;
  TSocketBaselines FBaselines;
  std::unordered_map<int, TAppIdentity> FIdentities;
  // Kept from sample to sample so a steady machine allocates little.
  std::vector<ifmeter::TLinkInfo> FLinkList;
  std::vector<TLinkName> FLinkNames;
  std::vector<TAddress> FAddresses;
  std::vector<TTcpSocket> FSockets;
  std::vector<TMovedSocket> FMoved;
  std::unordered_map<std::uint32_t, int> FFound;
  std::vector<int> FAlive;
};

}  // namespace

std::unique_ptr<TAppTraffic> MakeKernelAppTraffic(TAppTrafficOptions options) {
  return std::make_unique<TKernelAppTraffic>(std::move(options));
}

std::unique_ptr<TAppTraffic> MakeKernelAppTraffic() {
  return MakeKernelAppTraffic(TAppTrafficOptions());
}
