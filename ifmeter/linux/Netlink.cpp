// SPDX-License-Identifier: MIT
#include "ifmeter/linux/Netlink.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "ifmeter/linux/NetlinkReply.h"

namespace ifmeter {

namespace {

// One link message taken apart. CopyName and CopyAddress take null Data as an attribute the
// message did not carry.
struct TLinkMessage {
  ifinfomsg Info{};
  TAttribute Name, Address, Mtu, Stats64, Stats32;
};

// False means only that the fixed header does not fit. A link without attributes still gives true,
// so callers must judge each attribute themselves.
bool ParseLink(const TMessage& message, TLinkMessage& link) {
  if (message.PayloadSize < sizeof(ifinfomsg)) return false;
  std::memcpy(&link.Info, message.Payload, sizeof(ifinfomsg));
  const size_t offset = NLMSG_ALIGN(sizeof(ifinfomsg));
  // Keeps the subtraction below from wrapping around to a huge size_t should the aligned header
  // end past the payload. For the 16-byte ifinfomsg the aligned offset is 16 as well.
  if (offset > message.PayloadSize) return true;
  ForEachAttribute(message.Payload + offset, message.PayloadSize - offset,
                   [&](unsigned type, TAttribute attribute) {
                     switch (type) {
                       case IFLA_IFNAME:
                         link.Name = attribute;
                         break;
                       case IFLA_ADDRESS:
                         link.Address = attribute;
                         break;
                       case IFLA_MTU:
                         link.Mtu = attribute;
                         break;
                       case IFLA_STATS64:
                         link.Stats64 = attribute;
                         break;
                       case IFLA_STATS:
                         link.Stats32 = attribute;
                         break;
                       default:
                         break;
                     }
                   });
  return true;
}

// Copies an IFLA_IFNAME attribute, NUL-terminated and cut to fit.
void CopyName(const TAttribute& attribute, char (&name)[kNameSize]) {
  // Clearing the whole array first supplies the terminator, since the copy below writes at most
  // kNameSize - 1 bytes.
  std::memset(name, 0, kNameSize);
  if (attribute.Data == nullptr) return;
  // The search for the terminator is bounded by the attribute's size, because the data need not
  // contain one.
  const size_t length = strnlen(attribute.Data, attribute.Size);
  std::memcpy(name, attribute.Data, length < kNameSize ? length : kNameSize - 1);
}

// Only a full 6-byte address is reported; anything else reads as zeros.
void CopyAddress(const TAttribute& attribute, uint8_t (&address)[6]) {
  std::memset(address, 0, 6);
  // A shorter address, such as a tunnel's 4-byte IPv4 one, leaves the zeros. A longer one, such as
  // InfiniBand's 20 bytes, passes the test and gives its first 6 bytes.
  if (attribute.Data != nullptr && attribute.Size >= 6) std::memcpy(address, attribute.Data, 6);
}

// The answer to a one-interface RTM_GETLINK request.
TReadResult ParseCounters(const TMessage& reply, const TLinkInfo& link, TCounters& counters) {
  if (reply.Header.nlmsg_type == NLMSG_ERROR) {
    nlmsgerr error{};
    // With a payload too short for nlmsgerr the error stays 0, which then counts as Failed and not
    // as Gone.
    if (reply.PayloadSize >= sizeof error) std::memcpy(&error, reply.Payload, sizeof error);
    return error.error == -ENODEV ? TReadResult::Gone : TReadResult::Failed;
  }
  TLinkMessage message;
  if (reply.Header.nlmsg_type != RTM_NEWLINK || !ParseLink(reply, message))
    return TReadResult::Failed;
  // An index given explicitly to a new interface can point at another one
  // than we listed; the name tells them apart. (Not the hardware address:
  // that changes on live links, e.g. with Wi-Fi address randomisation.)
  char name[kNameSize];
  CopyName(message.Name, name);
  // A renamed interface ends here too: Ifmeter_Update then reads it as zeros until the next
  // Ifmeter_Initialize lists it under its new name.
  if (message.Info.ifi_index != link.Index || std::strcmp(name, link.Name) != 0)
    return TReadResult::Gone;
  // The stats structs grow with kernel versions; only their leading byte
  // counters are needed, so shorter attributes from older kernels do too.
  uint64_t in64 = 0, out64 = 0;
  uint32_t in32 = 0, out32 = 0;
  // The 64-bit counters come first because the 32-bit ones wrap every 4 GiB. Both directions must
  // be readable, so that In and Out always come from the same set.
  if (ReadField(message.Stats64, offsetof(rtnl_link_stats64, rx_bytes), in64) &&
      ReadField(message.Stats64, offsetof(rtnl_link_stats64, tx_bytes), out64)) {
    // Clearing the top bit keeps the signed result from going negative: a counter of 2^63 + 5
    // reads as 5.
    counters.In = static_cast<int64_t>(in64 & INT64_MAX);
    counters.Out = static_cast<int64_t>(out64 & INT64_MAX);
  } else if (ReadField(message.Stats32, offsetof(rtnl_link_stats, rx_bytes), in32) &&
             ReadField(message.Stats32, offsetof(rtnl_link_stats, tx_bytes), out32)) {
    // Widening an unsigned 32-bit value needs no mask: 4294967295 stays positive in 64 bits.
    counters.In = in32;
    counters.Out = out32;
  } else {
    return TReadResult::Failed;
  }
  return TReadResult::Ok;
}

}  // namespace

// Links are appended as the replies arrive, so a failed dump can leave part of the list behind;
// use it only after true. The first callback drops what was gathered, so that a dump begun again
// lists no interface twice.
bool TNetlink::ListLinks(std::vector<TLinkInfo>& links) {
  links.clear();
  TDumpRequest<ifinfomsg> request(RTM_GETLINK);
  request.Body.ifi_family = AF_UNSPEC;
  return FSocket.Dump(
      request.Header, [&] { links.clear(); },
      [&](const TMessage& reply) {
        TLinkMessage message;
        if (reply.Header.nlmsg_type != RTM_NEWLINK || !ParseLink(reply, message)) return;
        TLinkInfo link;
        link.Index = message.Info.ifi_index;
        CopyName(message.Name, link.Name);
        CopyAddress(message.Address, link.Address);
        uint32_t mtu = 0;
        if (ReadValue(message.Mtu, mtu))
          link.MTU = mtu > INT32_MAX ? INT32_MAX : static_cast<int32_t>(mtu);
        // Either sign is enough. OrderLinks uses the flag to put the interface last, even when a
        // default route leads through it.
        link.Loopback = (message.Info.ifi_flags & IFF_LOOPBACK) != 0 ||
                        message.Info.ifi_type == ARPHRD_LOOPBACK;
        links.push_back(link);
      });
}

// Gives the interface of the default route with the lowest metric, or 0 when there is none or the
// dump failed. OrderLinks takes 0 as no such route.
int32_t TNetlink::DefaultRouteIndex(int family) {
  TDumpRequest<rtmsg> request(RTM_GETROUTE);
  request.Body.rtm_family = static_cast<unsigned char>(family);
  // Only the main table's unicast routes: with strict checking the kernel
  // sends nothing else (no local table, no other tables of policy routing).
  request.Body.rtm_table = RT_TABLE_MAIN;
  request.Body.rtm_type = RTN_UNICAST;
  int32_t best = 0;
  uint32_t bestMetric = 0;
  const bool ok = FSocket.Dump(
      request.Header,
      [&] {
        best = 0;
        bestMetric = 0;
      },
      [&](const TMessage& reply) {
        if (reply.Header.nlmsg_type != RTM_NEWROUTE || reply.PayloadSize < sizeof(rtmsg)) return;
        const char* payload = reply.Payload;
        rtmsg route;
        std::memcpy(&route, payload, sizeof route);
        // The destination length is no part of the request, so routes to single networks arrive as
        // well; length 0 marks a default route. Family and type are checked again for a kernel
        // that does not apply the request's filter.
        if (route.rtm_family != family || route.rtm_dst_len != 0 || route.rtm_type != RTN_UNICAST)
          return;
        // This header field has only 8 bits. RTA_TABLE carries the full table number and replaces
        // it below when present.
        uint32_t table = route.rtm_table;
        uint32_t metric = 0;
        int32_t oif = 0;
        const size_t offset = NLMSG_ALIGN(sizeof(rtmsg));
        const size_t size = reply.PayloadSize;
        if (offset < size) {
          ForEachAttribute(
              payload + offset, size - offset, [&](unsigned type, TAttribute attribute) {
                if (type == RTA_TABLE) ReadValue(attribute, table);
                if (type == RTA_PRIORITY) ReadValue(attribute, metric);
                if (type == RTA_OIF) ReadValue(attribute, oif);
                // Multipath: the first next hop's interface stands for the route.
                if (type == RTA_MULTIPATH && oif == 0 && attribute.Size >= sizeof(rtnexthop)) {
                  rtnexthop hop;
                  std::memcpy(&hop, attribute.Data, sizeof hop);
                  oif = hop.rtnh_ifindex;
                }
              });
        }
        // Dropping routes without an interface keeps best above 0 once set, so that 0 can stand
        // for none found yet.
        if (table != RT_TABLE_MAIN || oif <= 0) return;
        // A route without RTA_PRIORITY counts as metric 0 and wins over others; on a tie the first
        // one stays. With metric 600 on interface 3 and then 100 on interface 2, best goes from 3
        // to 2.
        if (best == 0 || metric < bestMetric) {
          best = oif;
          bestMetric = metric;
        }
      });
  return ok ? best : 0;
}

// Sends one request and waits for the message with its sequence number, which may also be an
// NLMSG_ERROR: true means answered, not succeeded. Parse the reply before the next request reuses
// the socket's buffer.
bool TNetlink::Ask(nlmsghdr& request, TMessage& reply) {
  // Each attempt takes its own number, so that a late answer to a request given up earlier is not
  // taken for this one's.
  request.nlmsg_seq = FSocket.NextSequence();
  if (!FSocket.Send(&request, request.nlmsg_len)) return false;
  for (;;) {
    // A reply cut off by the buffer can still match the sequence number, but may lack attributes,
    // so it counts as a failure.
    bool truncated = false;
    const ssize_t received = FSocket.Receive(truncated);
    if (received <= 0) return false;
    if (FindReply(FSocket.Buffer(), static_cast<size_t>(received), request.nlmsg_seq, reply))
      return !truncated;
    // Not ours (a late answer to an earlier request): wait for ours.
  }
}

// Tries the statistics request first and falls back to the full link message where the kernel does
// not support it. Only Unsupported leads to the fallback; Failed goes back to Ifmeter_Update,
// which tries once more.
TReadResult TNetlink::ReadCounters(const TLinkInfo& link, TCounters& counters) {
  if (!FSocket.IsOpen()) return TReadResult::Failed;
  if (FStatsWork) {
    switch (ReadStats(link, counters)) {
      case TStatsResult::Ok:
        return TReadResult::Ok;
      case TStatsResult::Gone:
        return TReadResult::Gone;
      case TStatsResult::Failed:
        return TReadResult::Failed;
      case TStatsResult::Unsupported:
        // Remembered for the life of this object, so later reads skip the refused request. The
        // current read still gets its answer from ReadLink below.
        FStatsWork = false;
        break;
    }
  }
  return ReadLink(link, counters);
}

TNetlink::TStatsResult TNetlink::ReadStats(const TLinkInfo& link, TCounters& counters) {
  struct {
    nlmsghdr Header;
    if_stats_msg Stats;
  } request{};
  request.Header.nlmsg_len = sizeof request;
  request.Header.nlmsg_type = RTM_GETSTATS;
  request.Header.nlmsg_flags = NLM_F_REQUEST;
  request.Stats.family = AF_UNSPEC;
  request.Stats.ifindex = static_cast<uint32_t>(link.Index);
  // Asks for the 64-bit link counters alone, which keeps the reply far smaller than a whole link
  // message.
  request.Stats.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
  TMessage reply;
  if (!Ask(request.Header, reply)) return TStatsResult::Failed;
  if (reply.Header.nlmsg_type == NLMSG_ERROR) {
    nlmsgerr error{};
    if (reply.PayloadSize >= sizeof error) std::memcpy(&error, reply.Payload, sizeof error);
    if (error.error == -ENODEV) return TStatsResult::Gone;
    // Kernels that do not know the request refuse it with one of these, which is no fault of the
    // interface.
    if (error.error == -EOPNOTSUPP || error.error == -EINVAL) return TStatsResult::Unsupported;
    return TStatsResult::Failed;
  }
  if (reply.Header.nlmsg_type != RTM_NEWSTATS || reply.PayloadSize < sizeof(if_stats_msg))
    return TStatsResult::Failed;
  if_stats_msg header;
  std::memcpy(&header, reply.Payload, sizeof header);
  if (header.ifindex != static_cast<uint32_t>(link.Index)) return TStatsResult::Failed;
  uint64_t in = 0, out = 0;
  bool found = false;
  ForEachAttributeAfter(reply.Payload, reply.PayloadSize, sizeof(if_stats_msg),
                        [&](unsigned type, TAttribute attribute) {
                          if (type != IFLA_STATS_LINK_64) return;
                          found = ReadField(attribute, offsetof(rtnl_link_stats64, rx_bytes), in) &&
                                  ReadField(attribute, offsetof(rtnl_link_stats64, tx_bytes), out);
                        });
  // An answer without both counters also leads to ReadLink, which can make do with the 32-bit
  // ones.
  if (!found) return TStatsResult::Unsupported;
  // The answer names no interface: an index handed to a new interface would
  // pass for ours, so its name is asked after the counters (a swap between
  // the two shows at the next read).
  ifreq named{};
  named.ifr_ifindex = link.Index;
  // Asked on the netlink socket itself, so the index is looked up in the same network namespace as
  // the counters.
  if (ioctl(FSocket.Fd(), SIOCGIFNAME, &named) != 0)
    return errno == ENODEV ? TStatsResult::Gone : TStatsResult::Failed;
  if (strncmp(named.ifr_name, link.Name, kNameSize) != 0) return TStatsResult::Gone;
  // The caller's counters are written only after every check has passed; the earlier returns leave
  // them as they were.
  counters.In = static_cast<int64_t>(in & INT64_MAX);
  counters.Out = static_cast<int64_t>(out & INT64_MAX);
  return TStatsResult::Ok;
}

TReadResult TNetlink::ReadLink(const TLinkInfo& link, TCounters& counters) {
  struct {
    nlmsghdr Header;
    ifinfomsg Info;
  } request{};
  request.Header.nlmsg_len = sizeof request;
  request.Header.nlmsg_type = RTM_GETLINK;
  // Without the dump flag the kernel answers for the one index only, with a link message or an
  // error; ParseCounters handles both.
  request.Header.nlmsg_flags = NLM_F_REQUEST;
  request.Info.ifi_family = AF_UNSPEC;
  request.Info.ifi_index = link.Index;
  TMessage reply;
  if (!Ask(request.Header, reply)) return TReadResult::Failed;
  return ParseCounters(reply, link, counters);
}

}  // namespace ifmeter
