// SPDX-License-Identifier: MIT
// Sockets' deltas from dump to dump, and the rows bounded by what the
// interfaces counted.
#include "apptraffic/Attribution.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

TTcpSocket Tcp(std::uint64_t cookie, std::uint32_t inode, std::uint64_t received,
               std::uint64_t sent) {
  TTcpSocket s;
  s.Cookie = cookie;
  s.Inode = inode;
  s.HasBytes = true;
  s.Received = received;
  s.Sent = sent;
  return s;
}

using TDeltas = std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>>;

TDeltas Update(TSocketBaselines& baselines, const std::vector<TTcpSocket>& sockets) {
  std::vector<TMovedSocket> moved;
  baselines.Update(sockets, moved);
  TDeltas deltas;
  for (const TMovedSocket& m : moved) deltas[m.Socket->Cookie] = {m.Received, m.Sent};
  return deltas;
}

TEST(Attribution, EachSocketGivesWhatItMovedSinceTheLastDump) {
  TSocketBaselines baselines;
  // The first dump only takes baselines.
  EXPECT_EQ(Update(baselines, {Tcp(1, 10, 1000, 500), Tcp(2, 20, 7, 7)}), TDeltas{});
  TTcpSocket noInfo = Tcp(4, 40, 0, 0);
  noInfo.HasBytes = false;
  EXPECT_EQ(Update(baselines, {Tcp(1, 10, 1500, 600),  // moved on
                               Tcp(2, 20, 7, 7),       // idle: not listed
                               Tcp(3, 30, 80, 90),     // new since: all it moved
                               noInfo}),               // no counters: nothing
            (TDeltas{{1, {500, 100}}, {3, {80, 90}}}));
  // Socket 2 went away: it adds nothing, and coming back under the same
  // cookie with another inode it is a new socket.
  EXPECT_EQ(Update(baselines, {Tcp(1, 10, 1500, 600), Tcp(3, 31, 5, 5)}), (TDeltas{{3, {5, 5}}}));
  // Counters that went down start that socket over.
  EXPECT_EQ(Update(baselines, {Tcp(1, 10, 100, 600), Tcp(3, 31, 6, 5)}), (TDeltas{{3, {1, 0}}}));
  EXPECT_EQ(Update(baselines, {Tcp(1, 10, 150, 610)}), (TDeltas{{1, {50, 10}}}));
  EXPECT_EQ(baselines.States().size(), 1u) << "the sockets that left are forgotten";
  // After a reset (or a failed dump) the next dump takes baselines again.
  baselines.Reset();
  EXPECT_EQ(Update(baselines, {Tcp(1, 10, 900, 900), Tcp(5, 50, 9, 9)}), TDeltas{});
  EXPECT_EQ(Update(baselines, {Tcp(1, 10, 901, 900), Tcp(5, 50, 9, 9)}), (TDeltas{{1, {1, 0}}}));
}

// A socket its program closed (no inode any more) is the same socket: its
// owner stays and its last bytes count; one first seen closed is nobody's;
// the owners of sockets that left before both FINs are told.
TEST(Attribution, AClosedSocketKeepsItsOwnerAndOneFirstSeenClosedHasNone) {
  TSocketBaselines baselines;
  EXPECT_EQ(Update(baselines, {}), TDeltas{});
  auto owner = std::make_shared<TAppIdentity>(TAppIdentity{"curl", "curl", ""});
  EXPECT_EQ(Update(baselines, {Tcp(1, 10, 100, 10), Tcp(2, 20, 5, 5)}),
            (TDeltas{{1, {100, 10}}, {2, {5, 5}}}));
  baselines.States()[1].Pid = 77;
  baselines.States()[1].Owner = owner;
  baselines.States()[2].Owner = owner;
  TTcpSocket closed = Tcp(1, 0, 400, 10);
  closed.State = 4;  // FIN_WAIT1
  TTcpSocket firstSeenClosed = Tcp(3, 0, 9, 9);
  std::vector<TMovedSocket> moved;
  std::vector<std::shared_ptr<const TAppIdentity>> gone;
  const std::vector<TTcpSocket> dump = {closed, firstSeenClosed};  // moved points into it
  baselines.Update(dump, moved, &gone);
  ASSERT_EQ(moved.size(), 2u);
  for (const TMovedSocket& m : moved) {
    if (m.Socket->Cookie == 1) {
      EXPECT_EQ(m.Received, 300u) << "its last bytes, with its owner";
      EXPECT_EQ(m.State->Owner, owner);
      EXPECT_EQ(m.State->Inode, 0u);
    } else {
      EXPECT_EQ(m.State->Pid, -1) << "nobody's";
      EXPECT_EQ(m.State->Owner, nullptr);
    }
  }
  ASSERT_EQ(gone.size(), 1u) << "socket 2 left between two looks";
  EXPECT_EQ(gone[0], owner);
  // Leaving after both FINs (LAST_ACK) it moved everything it had.
  TTcpSocket lastAck = closed;
  lastAck.State = 9;
  baselines.Update({lastAck}, moved, &gone);
  gone.clear();
  baselines.Update({}, moved, &gone);
  EXPECT_TRUE(gone.empty());
}

TAppUse App(const char* id, std::uint64_t received, std::uint64_t sent) {
  TAppUse app;
  app.Id = app.Name = id;
  app.Received = received;
  app.Sent = sent;
  return app;
}

TEST(Attribution, RowsAddUpToWhatTheInterfacesMoved) {
  const struct {
    const char* Why;
    std::vector<TAppUse> Apps;
    TInterfaceBytes Moved;
    std::vector<TAppUse> Rows;  // Other last
  } rows[] = {
      {"what the sockets do not account for is Other",
       {App("a", 100, 10), App("b", 300, 20)},
       {1000, 50},
       {App("b", 300, 20), App("a", 100, 10), App("", 600, 20)}},
      {"nothing attributed: Other alone", {}, {70, 80}, {App("", 70, 80)}},
      {"nothing moved: Other of zero", {}, {0, 0}, {App("", 0, 0)}},
      {"more than the interface counted is scaled down to it, exactly",
       {App("a", 600, 10), App("b", 400, 10)},
       {500, 30},
       {App("a", 300, 10), App("b", 200, 10), App("", 0, 10)}},
      {"the rounding's leftovers go to the largest remainders",
       {App("a", 1, 0), App("b", 1, 0), App("c", 1, 0)},
       {2, 0},
       {App("a", 1, 0), App("b", 1, 0), App("", 0, 0)}},
      {"scaled down to nothing: the row is dropped",
       {App("a", 1000, 0), App("b", 1, 0)},
       {10, 0},
       {App("a", 10, 0), App("", 0, 0)}},
      {"an interface that counted nothing takes every row to zero",
       {App("a", 5, 5)},
       {0, 0},
       {App("", 0, 0)}},
      {"huge counters do not overflow; of equal remainders the first row takes the byte",
       {App("a", UINT64_MAX / 2, 0), App("b", UINT64_MAX / 2, 0)},
       {UINT64_MAX / 4, 0},
       {App("a", UINT64_MAX / 8 + 1, 0), App("b", UINT64_MAX / 8, 0), App("", 0, 0)}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Why);
    const std::vector<TAppUse> got = BoundToInterfaces(row.Apps, row.Moved);
    ASSERT_EQ(got.size(), row.Rows.size());
    std::uint64_t received = 0, sent = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].Id, row.Rows[i].Id);
      EXPECT_EQ(got[i].Received, row.Rows[i].Received);
      EXPECT_EQ(got[i].Sent, row.Rows[i].Sent);
      received += got[i].Received;
      sent += got[i].Sent;
    }
    EXPECT_EQ(received, row.Moved.Received);
    EXPECT_EQ(sent, row.Moved.Sent);
  }
}

}  // namespace
