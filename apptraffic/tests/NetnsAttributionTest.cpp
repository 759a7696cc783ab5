// SPDX-License-Identifier: MIT
// Attribution against the kernel, in a network namespace of its own: probe
// processes move known volumes over a veth pair to a server in a peer
// namespace, and each TCP process of this user gets its payload while UDP,
// another user's process and connections that lived between two samples
// are in Other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apptraffic/AppTraffic.h"
#include "apptraffic/tests/NetnsProbes.h"
#include "ifmeter/linux/Netlink.h"

namespace {

using probes::TProbe;
using AppTrafficNetns = probes::TProbesTest;

ifmeter::TCounters Counters(ifmeter::TNetlink& netlink, const char* name) {
  std::vector<ifmeter::TLinkInfo> links;
  EXPECT_TRUE(netlink.ListLinks(links));
  ifmeter::TCounters counters;
  for (const ifmeter::TLinkInfo& link : links)
    if (std::string(link.Name) == name) {
      EXPECT_EQ(netlink.ReadCounters(link, counters), ifmeter::TReadResult::Ok);
    }
  return counters;
}

const TAppUse* Row(const std::vector<TAppUse>& rows, const std::string& id) {
  for (const TAppUse& row : rows)
    if (row.Id == id) return &row;
  return nullptr;
}

TEST_F(AppTrafficNetns, EachTcpProcessGetsItsPayloadAndTheRestIsOther) {
  constexpr std::uint32_t kAlphaUp = 3'000'000, kAlphaDown = 1'000'000;
  constexpr std::uint32_t kBetaUp = 500'000, kBetaDown = 4'000'000;
  constexpr std::uint32_t kDatagram = 1200, kDatagrams = 300;
  constexpr std::uint32_t kNobodyUp = 2'000'000, kShortUp = 50'000, kShortDown = 40'000,
                          kShorts = 20;
  {
    TProbe alpha(probes::Tcp("probe-alpha", kAlphaUp, kAlphaDown));
    TProbe beta(probes::Tcp("probe-beta", kBetaUp, kBetaDown));
    TProbe datagrams(probes::Udp("probe-udp", kDatagram, kDatagrams));
    TProbe nobody(probes::Tcp("probe-nobody", kNobodyUp, 1), true);
    TProbe shorts(probes::Short("probe-short", kShortUp, kShortDown, kShorts));
    TProbe* all[] = {&alpha, &beta, &datagrams, &nobody, &shorts};
    for (TProbe* probe : all) ASSERT_EQ(probe->Line(), "ready");

    auto traffic = MakeKernelAppTraffic();
    ifmeter::TNetlink netlink;
    const ifmeter::TCounters before = Counters(netlink, probes::kCard);
    EXPECT_EQ(traffic->Sample({probes::kCard}, {}).size(), 1u);  // the baselines
    for (TProbe* probe : all) ASSERT_TRUE(probe->Go());
    for (TProbe* probe : all) ASSERT_EQ(probe->Line(), "done");
    const ifmeter::TCounters after = Counters(netlink, probes::kCard);
    const TInterfaceBytes moved{static_cast<std::uint64_t>(after.In - before.In),
                                static_cast<std::uint64_t>(after.Out - before.Out)};
    const std::vector<TAppUse> rows = traffic->Sample({probes::kCard}, moved);

    std::uint64_t received = 0, sent = 0;
    for (const TAppUse& row : rows) {
      received += row.Received;
      sent += row.Sent;
    }
    EXPECT_EQ(received, moved.Received);
    EXPECT_EQ(sent, moved.Sent);
    ASSERT_EQ(rows.size(), 3u) << "alpha, beta and Other; nothing else";
    // The request's 8 bytes go with the upload.
    const struct {
      const char* Id;
      double Received, Sent;
    } expected[] = {{"probe-alpha", kAlphaDown, kAlphaUp + probes::kRequestBytes},
                    {"probe-beta", kBetaDown, kBetaUp + probes::kRequestBytes}};
    for (const auto& e : expected) {
      SCOPED_TRACE(e.Id);
      const TAppUse* row = Row(rows, e.Id);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->Name, e.Id);
      EXPECT_NEAR(static_cast<double>(row->Received), e.Received, e.Received / 100);
      EXPECT_NEAR(static_cast<double>(row->Sent), e.Sent, e.Sent / 100);
    }
    const TAppUse& other = rows.back();
    EXPECT_EQ(other.Id, "");
    // UDP, the other user's upload and the short connections' payloads.
    EXPECT_GE(other.Sent, std::uint64_t{kDatagram} * kDatagrams + kNobodyUp +
                              std::uint64_t{kShortUp} * kShorts);
    EXPECT_GE(other.Received, std::uint64_t{kShortDown} * kShorts);
  }
}

}  // namespace
