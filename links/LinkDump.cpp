// SPDX-License-Identifier: MIT
#include "links/LinkDump.h"

#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

using ifmeter::ForEachAttribute;
using ifmeter::ForEachAttributeAfter;
using ifmeter::ReadField;
using ifmeter::ReadValue;
using ifmeter::TAttribute;
using ifmeter::TMessage;

namespace {

// A NUL-terminated string attribute, cut at its first NUL (or its end) and
// at the kernel's name limit.
std::string StringOf(const TAttribute& attribute, std::size_t limit) {
  // The scan stops at the attribute's size, so a value sent without a NUL is never read past its
  // end. With a limit of 15, the five bytes of "eth0" and its NUL give 4 characters, and 20 bytes
  // without a NUL give 15.
  const std::size_t length = strnlen(attribute.Data, attribute.Size);
  return std::string(attribute.Data, length < limit ? length : limit);
}

// IFLA_INFO_KIND inside IFLA_LINKINFO.
std::string KindOf(const TAttribute& linkInfo) {
  std::string kind;
  // IFLA_LINKINFO is itself a run of attributes, so its data is walked the same way as the
  // message's own. Without an IFLA_INFO_KIND in it the result stays empty.
  ForEachAttribute(linkInfo.Data, linkInfo.Size, [&](unsigned type, TAttribute attribute) {
    if (type == IFLA_INFO_KIND) kind = StringOf(attribute, 64);
  });
  return kind;
}

}  // namespace

bool ParseLinkMessage(const TMessage& message, TLink& link) {
  const auto type = message.Header.nlmsg_type;
  // The size check must come before the copy below, which takes a whole ifinfomsg. On this return
  // link is left as the caller passed it.
  if ((type != RTM_NEWLINK && type != RTM_DELLINK) || message.PayloadSize < sizeof(ifinfomsg))
    return false;
  ifinfomsg info;
  std::memcpy(&info, message.Payload, sizeof info);
  // Clears whatever the caller's link held, so an attribute missing from this message cannot leave
  // an old value behind. A false return further down leaves link partly filled.
  link = TLink{};
  link.Index = info.ifi_index;
  link.Loopback = (info.ifi_flags & IFF_LOOPBACK) != 0 || info.ifi_type == ARPHRD_LOOPBACK;
  bool named = false, counted = false, counted32 = false;
  std::uint32_t received32 = 0, sent32 = 0;
  ForEachAttributeAfter(
      message.Payload, message.PayloadSize, sizeof(ifinfomsg),
      [&](unsigned type, TAttribute attribute) {
        switch (type) {
          case IFLA_IFNAME:
            link.Name = StringOf(attribute, IFNAMSIZ - 1);
            // An empty name counts as no name, and the message is then refused at the end.
            named = !link.Name.empty();
            break;
          case IFLA_ADDRESS:
            // The first 6 bytes, as the statistics library reads them, so an
            // interface has one history key whichever of them names it (a
            // tunnel's 16-byte address too); a shorter one reads as none.
            if (attribute.Size >= link.Address.size())
              std::memcpy(link.Address.data(), attribute.Data, link.Address.size());
            break;
          case IFLA_LINKINFO:
            link.Kind = KindOf(attribute);
            break;
          case IFLA_LINK:
            ReadValue(attribute, link.Link);
            break;
          case IFLA_MASTER:
            ReadValue(attribute, link.Master);
            break;
          case IFLA_STATS64:
            // The struct grows with kernel versions: only its leading byte
            // counters are needed.
            counted = ReadField(attribute, offsetof(rtnl_link_stats64, rx_bytes), link.Received) &&
                      ReadField(attribute, offsetof(rtnl_link_stats64, tx_bytes), link.Sent);
            break;
          case IFLA_STATS:
            // Kept apart from link until the walk is over, so the choice between the two forms
            // does not depend on which attribute comes first.
            counted32 = ReadField(attribute, offsetof(rtnl_link_stats, rx_bytes), received32) &&
                        ReadField(attribute, offsetof(rtnl_link_stats, tx_bytes), sent32);
            break;
          default:
            break;
        }
      });
  // The 64-bit counters win when both forms came. The 32-bit ones wrap to 0 after 4294967295
  // bytes, so they serve only when the others are absent or too short.
  if (!counted && counted32) {
    link.Received = received32;
    link.Sent = sent32;
    counted = true;
  }
  // IFLA_LINK of a physical card names the card itself where it is sent.
  if (link.Link == link.Index) link.Link = 0;
  return named && counted && link.Index > 0;
}

void TLinkDump::Feed(const char* data, std::size_t size, bool truncated) {
  FReader.Feed(data, size, truncated, [&](const TMessage& message) {
    TLink link;
    // ParseLinkMessage accepts deletions too, so the type is tested first; otherwise a deleted
    // link would be listed as a present one.
    if (message.Header.nlmsg_type == RTM_NEWLINK && ParseLinkMessage(message, link))
      FLinks.push_back(std::move(link));
  });
}

TStatsAnswer ParseStatsMessage(const TMessage& message, std::int32_t& index,
                               std::uint64_t& received, std::uint64_t& sent) {
  if (message.Header.nlmsg_type == NLMSG_ERROR) {
    // Zeroed first, so an error message too short to copy keeps error 0, matches neither test
    // below and ends as Failed.
    nlmsgerr error{};
    if (message.PayloadSize >= sizeof error) std::memcpy(&error, message.Payload, sizeof error);
    if (error.error == -ENODEV) return TStatsAnswer::Gone;
    // TKernelLinkSource::ReadSome stops sending these requests for good after this answer and
    // filters a full dump instead.
    if (error.error == -EOPNOTSUPP || error.error == -EINVAL) return TStatsAnswer::Unsupported;
    return TStatsAnswer::Failed;
  }
  if (message.Header.nlmsg_type != RTM_NEWSTATS || message.PayloadSize < sizeof(if_stats_msg))
    return TStatsAnswer::Failed;
  if_stats_msg header;
  std::memcpy(&header, message.Payload, sizeof header);
  bool found = false;
  ForEachAttributeAfter(message.Payload, message.PayloadSize, sizeof(if_stats_msg),
                        [&](unsigned type, TAttribute attribute) {
                          if (type != IFLA_STATS_LINK_64) return;
                          found = ReadField(attribute, offsetof(rtnl_link_stats64, rx_bytes),
                                            received) &&
                                  ReadField(attribute, offsetof(rtnl_link_stats64, tx_bytes), sent);
                        });
  // The header's index is unsigned: a value above INT32_MAX would not fit the signed index.
  // received and sent may already be written here, so they count only when the result is Counters.
  if (!found || header.ifindex == 0 || header.ifindex > INT32_MAX) return TStatsAnswer::Failed;
  index = static_cast<std::int32_t>(header.ifindex);
  return TStatsAnswer::Counters;
}

bool ReadDeletedLinks(const char* data, std::size_t size, bool truncated,
                      std::vector<TLink>& deleted) {
  const bool whole = ifmeter::ForEachMessage(data, size, [&](const TMessage& message) {
    TLink link;
    if (message.Header.nlmsg_type == RTM_DELLINK && ParseLinkMessage(message, link))
      deleted.push_back(std::move(link));
    return true;
  });
  // Links read before a cut stay in deleted even when this is false. Nothing here clears the
  // vector, so calls for successive datagrams add up.
  return whole && !truncated;
}
