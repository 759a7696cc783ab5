// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ifmeter/linux/NetlinkReply.h"
#include "links/Links.h"

// The answer to one RTM_GETLINK dump, datagram by datagram, as plain bytes,
// so that hand-made datagrams can test and fuzz it.
class TLinkDump {
 public:
  explicit TLinkDump(std::uint32_t sequence) : FSequence(sequence), FReader(sequence) {}

  std::uint32_t Sequence() const { return FSequence; }

  // Feeds one received datagram (truncated: the socket cut it to fit).
  // Messages of other requests are passed over.
  void Feed(const char* data, std::size_t size, bool truncated);

  // The dump's end has arrived: read no further.
  bool Finished() const { return FReader.Finished(); }
  // Finished, and nothing missing, interrupted or refused: Links() is the
  // whole list.
  bool Complete() const { return FReader.Complete(); }
  // Every link read so far, in the order the kernel sent them.
  std::vector<TLink>& Links() { return FLinks; }

 private:
  std::uint32_t FSequence;
  ifmeter::TDumpReader FReader;
  std::vector<TLink> FLinks;
};

// One RTM_NEWLINK (or RTM_DELLINK) message into link. False for a message
// that is neither, or that names no interface or carries no byte counters
// (IFLA_STATS64, else the 32-bit IFLA_STATS): such a link is left out rather
// than read as zeros, which would look like counters that went down.
// Attributes too short for what they should hold are ignored.
bool ParseLinkMessage(const ifmeter::TMessage& message, TLink& link);

// What an answer to one RTM_GETSTATS request for IFLA_STATS_LINK_64 says.
enum class TStatsAnswer {
  Counters,     // index and counters read
  Gone,         // no such interface (ENODEV)
  Unsupported,  // a kernel that does not answer such requests
  Failed,       // anything else: an error, a message cut short, no counters
};
// Reads one such answer. Attributes too short for what they hold are
// ignored, as in a link message.
TStatsAnswer ParseStatsMessage(const ifmeter::TMessage& message, std::int32_t& index,
                               std::uint64_t& received, std::uint64_t& sent);

// The links deleted in one datagram of route notifications (RTM_DELLINK,
// with their final counters), appended to deleted; other notifications are
// passed over. False when the datagram was cut short (truncated by the
// socket, or a message longer than what arrived): what it held after the
// cut is lost.
bool ReadDeletedLinks(const char* data, std::size_t size, bool truncated,
                      std::vector<TLink>& deleted);
