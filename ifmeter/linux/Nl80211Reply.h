// SPDX-License-Identifier: MIT
// Reading the kernel's Wi-Fi answers (generic netlink): the id of a family,
// and the transmit bitrate in a station dump of one interface. Plain bytes
// in, no socket, so hand-made datagrams can test and fuzz it.
#ifndef IFMETER_LINUX_NL80211REPLY_H
#define IFMETER_LINUX_NL80211REPLY_H

#include <cstddef>
#include <cstdint>

#include "ifmeter/linux/NetlinkReply.h"

namespace ifmeter {

// The family id that the answer to CTRL_CMD_GETFAMILY (request `sequence`)
// in a datagram gives; 0 when there is none: an error (ENOENT: the kernel
// has no such family), another request's answer, or one cut short.
uint16_t FamilyIdFromReply(const char* data, size_t size, uint32_t sequence);

// Collects the answer to one NL80211_CMD_GET_STATION dump of interface
// `ifindex`, datagram by datagram: the fastest transmit bitrate among its
// stations (a client has one, its access point). Messages of another
// request, of another family or of another interface are passed over.
class TStationDump {
 public:
  TStationDump(uint32_t sequence, uint16_t family, int32_t ifindex)
      : FReader(sequence), FFamily(family), FIfindex(ifindex) {}

  // Feeds one received datagram; truncated is whether the socket cut it.
  void Feed(const char* data, size_t size, bool truncated);
  // The dump's end has arrived: read no further.
  bool Finished() const { return FReader.Finished(); }
  // Bits per second; 0 until the dump is complete (an error, such as a link
  // that is no Wi-Fi, or an answer interrupted or cut short, leaves it so),
  // and where no station reports a rate.
  int64_t Bitrate() const { return FReader.Complete() ? FBest : 0; }

 private:
  TDumpReader FReader;
  uint16_t FFamily;
  int32_t FIfindex;
  int64_t FBest = 0;
};

}  // namespace ifmeter

#endif
