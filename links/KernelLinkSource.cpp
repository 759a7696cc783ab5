// SPDX-License-Identifier: MIT
// The kernel's side of ILinkSource: one RTM_GETLINK dump per Read, and
// RTM_GETSTATS requests for the few links of ReadSome, over one
// NETLINK_ROUTE socket, opened once and kept; and the deletions, heard on a
// socket of their own subscribed to the link notifications.
#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "ifmeter/linux/NetlinkSocket.h"
#include "links/LinkDump.h"
#include "links/Links.h"

namespace {

class TKernelLinkDeletions final : public ILinkDeletions {
 public:
  TKernelLinkDeletions() {
    FSocket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (FSocket < 0) return;
    // Only deletions wake the reader: a link's every other change (its
    // state, its addresses) is a notification too. The kernel sends one
    // message per link notification, so its header's type decides.
    static sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, offsetof(nlmsghdr, nlmsg_type)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, htons(RTM_DELLINK), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xffffffff),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(code)), code};
    // Without the filter every notification is read and passed over.
    ::setsockopt(FSocket, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK;
    if (::bind(FSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(FSocket);
      FSocket = -1;
      return;
    }
    FBuffer.resize(kBufferSize);
  }
  ~TKernelLinkDeletions() override {
    if (FSocket >= 0) ::close(FSocket);
  }
  TKernelLinkDeletions(const TKernelLinkDeletions&) = delete;
  TKernelLinkDeletions& operator=(const TKernelLinkDeletions&) = delete;

  int Fd() const override { return FSocket; }

  void Take(std::vector<TLink>& deleted) override {
    deleted.clear();
    if (FSocket < 0) return;
    for (;;) {
      const ssize_t received = ::recv(FSocket, FBuffer.data(), FBuffer.size(), MSG_TRUNC);
      if (received < 0 && (errno == EINTR || errno == ENOBUFS)) continue;
      if (received <= 0) return;  // EAGAIN: nothing more waiting
      const auto size = static_cast<std::size_t>(received);
      ReadDeletedLinks(FBuffer.data(), std::min(size, FBuffer.size()), size > FBuffer.size(),
                       deleted);
    }
  }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  int FSocket = -1;
  std::vector<char> FBuffer;
};

class TKernelLinkSource final : public ILinkSource {
 public:
  std::unique_ptr<ILinkDeletions> WatchDeletions() override {
    auto watch = std::make_unique<TKernelLinkDeletions>();
    if (watch->Fd() < 0) return nullptr;
    return watch;
  }

  bool Read(std::vector<TLink>& links) override {
    if (!FSocket.IsOpen()) return false;
    for (int attempt = 0; attempt < ifmeter::kDumpAttempts; ++attempt) {
      TLinkDump dump(FSocket.NextSequence());
      // The last answer's size: a steady list grows the vector once.
      dump.Links().reserve(FLastCount);
      if (!Ask(dump) || !Receive(dump)) return false;
      if (!dump.Complete()) continue;
      std::vector<TLink>& got = dump.Links();
      // Newer kernels send in index order, older ones by hash bucket.
      std::sort(got.begin(), got.end(),
                [](const TLink& a, const TLink& b) { return a.Index < b.Index; });
      FLastCount = got.size();
      links.swap(got);
      return true;
    }
    return false;
  }

  // One request per link, sent together: the kernel builds just those
  // statistics, however many links the namespace holds.
  bool ReadSome(const std::vector<std::int32_t>& indices, std::vector<TLink>& links) override {
    if (!FStatsWork) return ILinkSource::ReadSome(indices, links);
    if (!FSocket.IsOpen()) return false;
    FSome.resize(indices.size());
    std::size_t kept = 0;
    for (std::size_t start = 0; start < indices.size(); start += kBatch) {
      const std::size_t count = std::min(kBatch, indices.size() - start);
      switch (AskStats(indices.data() + start, count)) {
        case TStatsAnswer::Counters:
          break;
        case TStatsAnswer::Unsupported:
          FStatsWork = false;
          return ILinkSource::ReadSome(indices, links);
        default:
          return false;
      }
      for (std::size_t i = 0; i < count; ++i) {
        TAnswer& answer = FAnswers[i];
        if (answer.Result != TStatsAnswer::Counters) continue;  // gone
        // The answer names no interface: the name tells an index handed to
        // a new interface from ours, and is what the members show.
        ifreq named{};
        named.ifr_ifindex = answer.Index;
        if (ioctl(FSocket.Fd(), SIOCGIFNAME, &named) != 0) {
          if (errno == ENODEV) continue;
          return false;
        }
        TLink& link = FSome[kept++];
        link.Index = answer.Index;
        link.Name.assign(named.ifr_name, strnlen(named.ifr_name, sizeof named.ifr_name));
        link.Received = answer.Received;
        link.Sent = answer.Sent;
      }
    }
    FSome.resize(kept);
    links.swap(FSome);
    return true;
  }

 private:
  static constexpr std::size_t kBatch = 32;
  struct TStatsRequest {
    nlmsghdr Header;
    if_stats_msg Stats;
  };
  struct TAnswer {
    TStatsAnswer Result = TStatsAnswer::Failed;
    std::int32_t Index = 0;
    std::uint64_t Received = 0, Sent = 0;
    bool Arrived = false;
  };

  // Asks for count links' statistics and waits for every answer, into
  // FAnswers; Counters when all came (some may be Gone), else why not.
  TStatsAnswer AskStats(const std::int32_t* indices, std::size_t count) {
    const std::uint32_t first = FSocket.NextSequence();
    for (std::size_t i = 1; i < count; ++i) FSocket.NextSequence();
    for (std::size_t i = 0; i < count; ++i) {
      TStatsRequest& request = FRequests[i];
      request = TStatsRequest{};
      request.Header.nlmsg_len = sizeof(TStatsRequest);
      request.Header.nlmsg_type = RTM_GETSTATS;
      request.Header.nlmsg_flags = NLM_F_REQUEST;
      request.Header.nlmsg_seq = first + static_cast<std::uint32_t>(i);
      request.Stats.family = AF_UNSPEC;
      request.Stats.ifindex = static_cast<std::uint32_t>(indices[i]);
      request.Stats.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
      FAnswers[i] = TAnswer{};
    }
    if (!FSocket.Send(FRequests.data(), static_cast<std::uint32_t>(count * sizeof(TStatsRequest))))
      return TStatsAnswer::Failed;
    std::size_t waiting = count;
    TStatsAnswer verdict = TStatsAnswer::Counters;
    while (waiting > 0) {
      bool truncated = false;
      const ssize_t received = FSocket.Receive(truncated);
      if (received <= 0 || truncated) return TStatsAnswer::Failed;
      ifmeter::ForEachMessage(
          FSocket.Buffer(), static_cast<std::size_t>(received),
          [&](const ifmeter::TMessage& message) {
            const std::uint32_t at = message.Header.nlmsg_seq - first;
            // Not ours (a late answer to an earlier request).
            if (at >= count || FAnswers[at].Arrived) return true;
            TAnswer& answer = FAnswers[at];
            answer.Arrived = true;
            --waiting;
            answer.Result = ParseStatsMessage(message, answer.Index, answer.Received, answer.Sent);
            if (answer.Result == TStatsAnswer::Counters && answer.Index != indices[at])
              answer.Result = TStatsAnswer::Failed;
            if (answer.Result == TStatsAnswer::Unsupported || answer.Result == TStatsAnswer::Failed)
              verdict = answer.Result;
            return true;
          });
    }
    return verdict;
  }

  bool Ask(const TLinkDump& dump) {
    ifmeter::TDumpRequest<ifinfomsg> request(RTM_GETLINK);
    request.Header.nlmsg_seq = dump.Sequence();
    request.Body.ifi_family = AF_UNSPEC;
    return FSocket.Send(&request, sizeof request);
  }

  // Reads datagrams until the dump's end; false when the socket fails (the
  // dump is then of no use). A lost datagram leaves the dump incomplete.
  bool Receive(TLinkDump& dump) {
    bool lost = false;
    while (!dump.Finished()) {
      bool truncated = false;
      const ssize_t received = FSocket.Receive(truncated);
      if (received < 0 && errno == ENOBUFS) {
        lost = true;  // the socket overflowed: read on to the end, then ask again
        continue;
      }
      if (received <= 0) return false;
      dump.Feed(FSocket.Buffer(), static_cast<std::size_t>(received), truncated || lost);
    }
    return true;
  }

  ifmeter::TNetlinkSocket FSocket{NETLINK_ROUTE};
  std::size_t FLastCount = 0;
  bool FStatsWork = true;
  std::array<TStatsRequest, kBatch> FRequests{};
  std::array<TAnswer, kBatch> FAnswers{};
  std::vector<TLink> FSome;  // kept, so that a steady set of links allocates nothing
};

}  // namespace

bool ILinkSource::ReadSome(const std::vector<std::int32_t>& indices, std::vector<TLink>& links) {
  std::vector<TLink> all;
  if (!Read(all)) return false;
  links.clear();
  for (std::int32_t index : indices)
    for (TLink& link : all)
      if (link.Index == index) links.push_back(std::move(link));
  return true;
}

std::unique_ptr<ILinkSource> MakeKernelLinkSource() {
  return std::make_unique<TKernelLinkSource>();
}
