// SPDX-License-Identifier: MIT
// The keeper against the real kernel, in a network namespace of its own:
// traffic over a bridge on a card's stand-in and over a veth pair (a
// tunnel's stand-in), the watched interface switching midway. Every
// interface's rows hold exactly what the kernel counted over the run, the
// watched ones too: their ticks are not added to their dumps' bytes.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "history/BetweenRuns.h"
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

namespace {

// No traffic of the kernel's own (IPv6 router solicitations, MLD reports)
// that could move a counter while the test does not look.
const std::string kNoIpv6 =
    "for f in /proc/sys/net/ipv6/conf/default/disable_ipv6 "
    "/proc/sys/net/ipv6/conf/all/disable_ipv6; do [ ! -e $f ] || echo 1 >$f || exit 1; done";

// A veth pair NAME-a, NAME-b with fixed hardware addresses (02:..:ID:01
// and :02), so that one re-created is the same interface to the history
// but for its kernel index; frames up to 60000 bytes.
std::string VethPair(const std::string& name, int id) {
  char a[18], b[18];
  std::snprintf(a, sizeof a, "02:00:00:00:%02x:01", id);
  std::snprintf(b, sizeof b, "02:00:00:00:%02x:02", id);
  return "ip link add " + name + "a address " + a + " mtu 60000 type veth peer name " + name +
         "b address " + b + " mtu 60000 && ip link set " + name + "a up && ip link set " + name +
         "b up";
}

// Sends about `bytes` in frames of 50000 bytes out of ifname.
bool Send(const char* ifname, std::uint64_t bytes) {
  const uint8_t anywhere[6] = {0x02, 0, 0, 0, 0, 0x09};
  for (std::uint64_t sent = 0; sent < bytes; sent += 50'000)
    if (!SendFrame(ifname, anywhere, 50'000)) return false;
  return true;
}

TTrafficTotals Moved(const TCounters& after, const TCounters& before, const std::string& name) {
  return {after.at(name).Received - before.at(name).Received,
          after.at(name).Sent - before.at(name).Sent};
}

class HistoryBetweenRuns : public testing::Test {
 protected:
  void SetUp() override {
    const std::string why = TNetnsSandbox::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    Sandbox = std::make_unique<TNetnsSandbox>();
    ASSERT_EQ(Sandbox->Error(), "");
    ASSERT_TRUE(TNetnsSandbox::Run(kNoIpv6 + " && " + VethPair("tun", 1)));
    ASSERT_TRUE(WaitUntilCarried("tuna"));
    ASSERT_TRUE(WaitUntilCarried("tunb"));
    Reader = MakeKernelLinkSource();
    std::ofstream(Dir.File("boot_id")) << ReadBootId(kBootIdPath) << "\n";
    std::ofstream(Dir.File("other_boot_id")) << "0f9e8d7c-6b5a-4948-8372-615243342516\n";
  }

  // One writer's run on the real clocks: a flush midway, traffic both ways
  // on the pair with its ticks, and an ending.
  void Run(const char* bootFile) {
    THistoryKeeper keeper(Path, 60'000);
    keeper.SetLinkSource(MakeKernelLinkSource());
    keeper.SetBoot(Dir.File(bootFile));
    ASSERT_TRUE(keeper.Open());
    ASSERT_TRUE(keeper.WaitOpened());
    TTicker ticker(keeper);
    ticker.Tick("tuna");
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(Send("tuna", 1'000'000));
      ASSERT_TRUE(Send("tunb", 300'000));
      ticker.Tick("tuna");
      ASSERT_TRUE(keeper.FlushAndWait());
    }
    ASSERT_TRUE(Send("tuna", 200'000));
    ticker.Tick("tuna");
    keeper.FlushAtEnd(true);
  }

  TTrafficTotals Stored(const std::string& name, const std::array<std::uint8_t, 6>& address) {
    THistoryStore store(Path, THistoryStore::kReadOnly);
    const auto id = store.FindInterface({name, address});
    return id ? store.Totals(*id, 0, INT64_MAX / 2) : TTrafficTotals{};
  }

  TCounters Counters() { return ReadCounters(*Reader, Links); }
  std::array<std::uint8_t, 6> AddressOf(const std::string& name) const {
    for (const TLink& l : Links)
      if (l.Name == name) return l.Address;
    return {};
  }

  std::unique_ptr<TNetnsSandbox> Sandbox;
  TScratchDir Dir;
  std::string Path = Dir.File(THistoryStore::kFileName);
  // Made in the sandbox: a socket reads the namespace it was made in.
  std::unique_ptr<ILinkSource> Reader;
  std::vector<TLink> Links;
};

// Stopped, 50 MB sent, started again: every interface's rows hold what the
// kernel counted from the first writer's first dump to the second's end,
// to the byte, the 50 MB and the watched interface's ticks included once.
TEST_F(HistoryBetweenRuns, WhatMovedWhileNoWriterRanIsCountedToTheByte) {
  const TCounters before = Counters();
  Run("boot_id");
  ASSERT_TRUE(Send("tuna", 50'000'000));
  ASSERT_TRUE(Send("tunb", 5'000'000));
  Run("boot_id");
  const TCounters after = Counters();
  for (const TLink& l : Links) {
    SCOPED_TRACE(l.Name);
    EXPECT_EQ(Stored(l.Name, l.Address), Moved(after, before, l.Name));
  }
  EXPECT_GT(Moved(after, before, "tuna").Sent, 50'000'000);
  EXPECT_GT(Moved(after, before, "tuna").Received, 5'000'000);
}

// What moved while the machine was (as far as the history can tell)
// restarted, and on a link deleted and re-created with its name and
// address, is not counted; the rest is.
TEST_F(HistoryBetweenRuns, AnotherBootOrARecreatedLinkAddsNothing) {
  ASSERT_TRUE(TNetnsSandbox::Run(VethPair("rec", 2)));
  ASSERT_TRUE(WaitUntilCarried("reca"));
  const TCounters before = Counters();
  const auto reca = AddressOf("reca");
  Run("boot_id");
  const TCounters firstEnd = Counters();

  // Re-created between the runs, with traffic; the pair moves on too.
  ASSERT_TRUE(TNetnsSandbox::Run("ip link del reca && " + VethPair("rec", 2)));
  ASSERT_TRUE(WaitUntilCarried("reca"));
  ASSERT_TRUE(Send("reca", 1'000'000));
  ASSERT_TRUE(Send("tuna", 2'000'000));
  const TCounters secondStart = Counters();
  ASSERT_EQ(AddressOf("reca"), reca);
  Run("boot_id");
  const TCounters secondEnd = Counters();

  // Another boot id: what moved since is not counted.
  ASSERT_TRUE(Send("tuna", 3'000'000));
  ASSERT_TRUE(Send("reca", 500'000));
  const TCounters thirdStart = Counters();
  Run("other_boot_id");
  const TCounters after = Counters();

  TTrafficTotals tuna = Moved(secondEnd, before, "tuna");
  tuna += Moved(after, thirdStart, "tuna");
  EXPECT_EQ(Stored("tuna", AddressOf("tuna")), tuna);
  TTrafficTotals recreated = Moved(firstEnd, before, "reca");
  recreated += Moved(secondEnd, secondStart, "reca");
  recreated += Moved(after, thirdStart, "reca");
  EXPECT_EQ(Stored("reca", reca), recreated);
}

// A link with traffic deleted ten seconds after a flush's dump: the
// kernel's notice of it carries its final counters, and what it moved
// since the dump is in the history, in the quarter hour of the deletion.
// A macvlan counts both ways itself; a veth's received bytes are counted by
// its peer, which the kernel unhooks before it tells, so a deleted veth
// leaves only what it sent.
TEST(HistoryNetns, ADeletedLinkLeavesItsLastBytes) {
  const std::string why = TNetnsSandbox::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  TNetnsSandbox sandbox;
  ASSERT_EQ(sandbox.Error(), "");
  ASSERT_TRUE(TNetnsSandbox::Run(
      kNoIpv6 + " && ip link add vcard mtu 60000 type veth peer name vpeer mtu 60000 netns " +
      std::to_string(sandbox.PeerPid()) +
      " && ip link set vcard up && ip link add link vcard name mv0 address 02:00:00:00:0b:01 "
      "mtu 60000 type macvlan && ip link set mv0 up && " +
      VethPair("del", 3)));
  ASSERT_EQ(sandbox.InPeer([] {
    return std::string(TNetnsSandbox::Run(kNoIpv6 + " && ip link set vpeer up") ? "up" : "failed");
  }),
            "up");
  ASSERT_TRUE(WaitUntilCarried("vcard"));
  ASSERT_TRUE(WaitUntilCarried("mv0"));
  ASSERT_TRUE(WaitUntilCarried("dela"));

  TScratchDir dir;
  TZoneScope zone("UTC");
  std::atomic<std::int64_t> now = Utc(2024, 5, 1, 10, 14, 55);  // read by the worker too
  THistoryKeeper keeper(dir.File(THistoryStore::kFileName), 60'000, [&] { return now.load(); });
  keeper.SetLinkSource(MakeKernelLinkSource());
  auto reader = MakeKernelLinkSource();
  std::vector<TLink> links;
  const TCounters before = ReadCounters(*reader, links);
  ASSERT_TRUE(keeper.Open());
  ASSERT_TRUE(keeper.WaitOpened());
  ASSERT_TRUE(Send("mv0", 400'000));
  ASSERT_TRUE(Send("dela", 300'000));
  ASSERT_TRUE(keeper.FlushAndWait());
  const TCounters dumped = ReadCounters(*reader, links);
  std::map<std::string, std::array<std::uint8_t, 6>> address;
  for (const TLink& l : links) address[l.Name] = l.Address;

  now += 10;
  ASSERT_TRUE(Send("mv0", 1'000'000));
  ASSERT_TRUE(Send("dela", 700'000));
  ASSERT_TRUE(Send("delb", 200'000));
  ASSERT_EQ(sandbox.InPeer([] {
    return std::string(
        TNetnsSandbox::Run("python3 -c 'import socket\n"
                           "s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)\n"
                           "s.bind((\"vpeer\", 0))\n"
                           "f = bytes([2, 0, 0, 0, 0xb, 1, 2, 0, 0, 0, 0, 8, 0x88, 0xb5])\n"
                           "for i in range(12): s.send(f + bytes(49986))'")
            ? "sent"
            : "failed");
  }),
            "sent");
  const TCounters last = ReadCounters(*reader, links);
  ASSERT_GE(Moved(last, dumped, "mv0").Received, 600'000) << "the peer's frames did not come";
  ASSERT_TRUE(TNetnsSandbox::Run("ip link del mv0 && ip link del dela"));

  THistoryStore store(keeper.DatabasePath(), THistoryStore::kReadOnly);
  const auto stored = [&](const std::string& name, std::int64_t from = 0) {
    const auto id = store.FindInterface({name, address.at(name)});
    return id ? store.Totals(*id, from, INT64_MAX / 2) : TTrafficTotals{};
  };
  // The notice comes on the keeper's thread; each flush shows how far.
  const bool counted = QTest::qWaitFor(
      [&] { return keeper.FlushAndWait() && stored("mv0") == Moved(last, before, "mv0"); }, 10'000);
  EXPECT_TRUE(counted) << "the deleted macvlan's last bytes are not in the history";
  EXPECT_EQ(stored("mv0"), Moved(last, before, "mv0"));
  EXPECT_EQ(stored("mv0", Utc(2024, 5, 1, 10, 15)), Moved(last, dumped, "mv0"));
  // The veths: each one's sent bytes to the end, its received ones to the
  // dump.
  for (const char* name : {"dela", "delb"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(stored(name), (TTrafficTotals{Moved(dumped, before, name).Received,
                                            Moved(last, before, name).Sent}));
  }
}

}  // namespace
