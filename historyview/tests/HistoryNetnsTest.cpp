// SPDX-License-Identifier: MIT
// The keeper against the real kernel, in a network namespace of its own:
// traffic over a bridge on a card's stand-in and over a veth pair (a
// tunnel's stand-in), the watched interface switching midway. Every
// interface's rows hold exactly what the kernel counted over the run, the
// watched ones too: their ticks are not added to their dumps' bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "history/tests/HistoryTestSupport.h"
#include "historyview/HistoryKeeper.h"
#include "ifmeter/tests/Netns.h"
#include "links/Links.h"

namespace {

using TCounters = std::map<std::string, TTrafficTotals>;

TCounters ReadCounters(ILinkSource& source, std::vector<TLink>& links) {
  TCounters counters;
  EXPECT_TRUE(source.Read(links));
  for (const TLink& l : links)
    counters[l.Name] = {static_cast<std::int64_t>(l.Received), static_cast<std::int64_t>(l.Sent)};
  return counters;
}

// The watched interface's side, as the sampler and the tick give it: the
// counters' difference since the last tick of the same interface, nothing
// for the first tick after a switch.
class TTicker {
 public:
  TTicker(THistoryKeeper& keeper) : FKeeper(keeper), FSource(MakeKernelLinkSource()) {}
  void Tick(const std::string& watched) {
    std::vector<TLink> links;
    ASSERT_TRUE(FSource->Read(links));
    const auto it =
        std::find_if(links.begin(), links.end(), [&](const TLink& l) { return l.Name == watched; });
    ASSERT_NE(it, links.end());
    if (watched == FName)
      FKeeper.Record(it->Name.c_str(), it->Address.data(),
                     static_cast<std::int64_t>(it->Received - FReceived),
                     static_cast<std::int64_t>(it->Sent - FSent));
    FName = watched;
    FReceived = it->Received;
    FSent = it->Sent;
  }

 private:
  THistoryKeeper& FKeeper;
  std::unique_ptr<ILinkSource> FSource;
  std::string FName;
  std::uint64_t FReceived = 0, FSent = 0;
};

TEST(HistoryNetns, EveryInterfaceHoldsTheKernelsBytesAndTheWatchedOnesOnce) {
  const std::string why = TNetnsSandbox::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  TNetnsSandbox sandbox;
  ASSERT_EQ(sandbox.Error(), "");
  // vcard stands in for a card (its peer in another namespace is the
  // network), with a bridge on top; tuna-tunb for a tunnel. The kernel must
  // send nothing of its own that could move a counter between the reading
  // and the keeper's first dump, or between the last flush and the reading:
  // so no IPv6 (router solicitations, MLD reports), and a bridge without
  // multicast snooping (which joins the snoopers' group and reports that,
  // twice, up to a second after the bridge came up).
  ASSERT_TRUE(TNetnsSandbox::Run(
      "for f in /proc/sys/net/ipv6/conf/default/disable_ipv6 "
      "/proc/sys/net/ipv6/conf/all/disable_ipv6; do [ ! -e $f ] || echo 1 >$f || exit 1; done && "
      "ip link add vcard type veth peer name vpeer netns " +
      std::to_string(sandbox.PeerPid()) +
      " && ip link add br0 type bridge mcast_snooping 0 && ip link set vcard master br0 && "
      "ip link add tuna type veth peer name tunb && "
      "for l in vcard br0 tuna tunb; do ip link set $l up || exit 1; done"));
  ASSERT_EQ(sandbox.InPeer([] {
    return std::string(TNetnsSandbox::Run("ip link set vpeer up") ? "up" : "failed");
  }),
            "up");
  ASSERT_TRUE(WaitUntilCarried("vcard"));
  ASSERT_TRUE(WaitUntilCarried("tuna"));

  TScratchDir dir;
  std::atomic<std::int64_t> now = Utc(2024, 5, 1, 10, 0);  // read by the worker too
  THistoryKeeper keeper(dir.File(THistoryStore::kFileName), 60'000, [&] { return now.load(); });
  keeper.SetLinkSource(MakeKernelLinkSource());
  auto reader = MakeKernelLinkSource();
  std::vector<TLink> links;
  const TCounters before = ReadCounters(*reader, links);
  ASSERT_TRUE(keeper.Open());
  ASSERT_TRUE(keeper.WaitOpened());

  const uint8_t anywhere[6] = {0x02, 0, 0, 0, 0, 0x09};
  TTicker ticker(keeper);
  ticker.Tick("vcard");
  for (int round = 0; round < 12; ++round) {
    // Halfway the watched interface switches to the tunnel.
    const std::string watched = round < 6 ? "vcard" : "tuna";
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(SendFrame("br0", anywhere, 100 + 10 * round + i));
      ASSERT_TRUE(SendFrame("tuna", anywhere, 200 + i));
      if (i % 5 == 4) ticker.Tick(watched);
    }
    now += 10;
    // Bytes after the last tick wait for the next dump.
    if (round % 4 == 3) {
      ASSERT_TRUE(keeper.FlushAndWait());
    }
  }
  keeper.FlushAtEnd(true);
  const TCounters after = ReadCounters(*reader, links);

  THistoryStore store(keeper.DatabasePath(), THistoryStore::kReadOnly);
  for (const TLink& l : links) {
    SCOPED_TRACE(l.Name);
    const TTrafficTotals moved{after.at(l.Name).Received - before.at(l.Name).Received,
                               after.at(l.Name).Sent - before.at(l.Name).Sent};
    const auto id = store.FindInterface({l.Name, l.Address});
    const TTrafficTotals stored = id ? store.Totals(*id, 0, now + 86400) : TTrafficTotals{};
    EXPECT_EQ(stored, moved);
    if (l.Name == "vcard" || l.Name == "br0" || l.Name == "tuna" || l.Name == "tunb") {
      EXPECT_GT(moved.Both(), 0) << "no traffic went over it";
    }
  }
  // None of them is backed by a device: nothing is remembered as physical.
  EXPECT_TRUE(store.PhysicalInterfaces().empty());
}

}  // namespace
