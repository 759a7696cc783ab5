// SPDX-License-Identifier: MIT
#include "ifmeter/linux/Nl80211Reply.h"

#include <linux/genetlink.h>
#include <linux/nl80211.h>

namespace ifmeter {

namespace {

// The rate of one NL80211_STA_INFO_TX_BITRATE: the 32-bit form where given
// (rates past 6.5 Gbit/s need it), else the 16-bit one; both count 100
// kbit/s. 0 when it holds neither.
int64_t RateOf(const TAttribute& rateInfo) {
  uint32_t rate32 = 0;
  uint16_t rate16 = 0;
  bool has32 = false, has16 = false;
  ForEachAttribute(rateInfo.Data, rateInfo.Size, [&](unsigned type, TAttribute attribute) {
    // ReadValue refuses a payload shorter than the value, so a stunted 32-bit attribute leaves
    // has32 false and the 16-bit rate can still be used.
    if (type == NL80211_RATE_INFO_BITRATE32) has32 = ReadValue(attribute, rate32);
    if (type == NL80211_RATE_INFO_BITRATE) has16 = ReadValue(attribute, rate16);
  });
  // Widened before multiplying: 70,000 units make 7,000,000,000 bit/s, which 32 bits cannot hold.
  if (has32) return static_cast<int64_t>(rate32) * 100'000;
  if (has16) return static_cast<int64_t>(rate16) * 100'000;
  return 0;
}

}  // namespace

uint16_t FamilyIdFromReply(const char* data, size_t size, uint32_t sequence) {
  TMessage reply{};
  if (!FindReply(data, size, sequence, reply)) return 0;
  // A refusal carries the same sequence number but type NLMSG_ERROR, so the type check keeps its
  // payload from being walked as attributes.
  if (reply.Header.nlmsg_type != GENL_ID_CTRL || reply.PayloadSize < GENL_HDRLEN) return 0;
  uint16_t id = 0;
  ForEachAttributeAfter(reply.Payload, reply.PayloadSize, GENL_HDRLEN,
                        [&](unsigned type, TAttribute attribute) {
                          if (type == CTRL_ATTR_FAMILY_ID) ReadValue(attribute, id);
                        });
  return id;
}

void TStationDump::Feed(const char* data, size_t size, bool truncated) {
  FReader.Feed(data, size, truncated, [&](const TMessage& message) {
    // FReader has already dropped other sequence numbers and kept the dump's end to itself; the
    // size check makes the header copy below stay inside the payload.
    if (message.Header.nlmsg_type != FFamily || message.PayloadSize < GENL_HDRLEN) return;
    genlmsghdr header;
    std::memcpy(&header, message.Payload, sizeof header);
    if (header.cmd != NL80211_CMD_NEW_STATION) return;
    uint32_t ifindex = 0;
    // Index and rate are only gathered during the walk and judged after it, so the order of the
    // attributes does not matter.
    bool hasIndex = false;
    int64_t rate = 0;
    ForEachAttributeAfter(
        message.Payload, message.PayloadSize, GENL_HDRLEN, [&](unsigned type, TAttribute station) {
          if (type == NL80211_ATTR_IFINDEX) hasIndex = ReadValue(station, ifindex);
          if (type != NL80211_ATTR_STA_INFO) return;
          // The station info is a nest: its payload is itself a list of attributes, and the
          // bitrate inside it is another.
          ForEachAttribute(station.Data, station.Size, [&](unsigned infoType, TAttribute info) {
            if (infoType == NL80211_STA_INFO_TX_BITRATE) rate = RateOf(info);
          });
        });
    if (!hasIndex || static_cast<int32_t>(ifindex) != FIfindex) return;
    // FBest lasts across datagrams, and a station without a rate (0) never replaces it.
    if (rate > FBest) FBest = rate;
  });
}

}  // namespace ifmeter
