// SPDX-License-Identifier: MIT
// Walking what a NETLINK_ROUTE socket receives: messages in a datagram,
// attributes in a message, and the whole answer to a dump request. Plain
// bytes in, no socket, so hand-made datagrams can test and fuzz it.
#ifndef IFMETER_LINUX_NETLINKREPLY_H
#define IFMETER_LINUX_NETLINKREPLY_H

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ifmeter {

struct TAttribute {
  const char* Data = nullptr;
  size_t Size = 0;
};

// Netlink attributes are 4-byte aligned, so wider values are copied out.
template <typename T>
bool ReadValue(const TAttribute& attribute, T& value) {
  if (attribute.Data == nullptr || attribute.Size < sizeof(T)) return false;
  std::memcpy(&value, attribute.Data, sizeof(T));
  return true;
}

template <typename T>
bool ReadField(const TAttribute& attribute, size_t offset, T& value) {
  if (attribute.Data == nullptr || attribute.Size < offset + sizeof(T)) return false;
  std::memcpy(&value, attribute.Data + offset, sizeof(T));
  return true;
}

// Calls onAttribute(type, TAttribute) for each attribute in [data, data+size);
// stops at the first one that does not fit.
template <typename F>
void ForEachAttribute(const char* data, size_t size, F&& onAttribute) {
  while (size >= sizeof(rtattr)) {
    rtattr header;
    std::memcpy(&header, data, sizeof header);
    if (header.rta_len < sizeof(rtattr) || header.rta_len > size) return;
    onAttribute(header.rta_type & NLA_TYPE_MASK,
                TAttribute{data + RTA_LENGTH(0), header.rta_len - RTA_LENGTH(0)});
    const size_t step = RTA_ALIGN(header.rta_len);
    if (step >= size) return;
    data += step;
    size -= step;
  }
}

// The attributes that follow a fixed header of `fixedSize` bytes in a payload.
template <typename F>
void ForEachAttributeAfter(const char* payload, size_t payloadSize, size_t fixedSize,
                           F&& onAttribute) {
  const size_t offset = NLMSG_ALIGN(fixedSize);
  if (offset < payloadSize) ForEachAttribute(payload + offset, payloadSize - offset, onAttribute);
}

inline constexpr size_t kHeaderSize = NLMSG_ALIGN(sizeof(nlmsghdr));

// One received netlink message: its header and payload.
struct TMessage {
  nlmsghdr Header;
  const char* Payload;
  size_t PayloadSize;
};

// Calls onMessage(const TMessage&) for each message of a received datagram;
// onMessage returns false to stop early. Returns false when the datagram
// holds a message cut short (a length beyond what arrived, or below a
// header): the messages before it were walked, the rest is lost.
template <typename F>
bool ForEachMessage(const char* data, size_t size, F&& onMessage) {
  while (size > 0) {
    if (size < sizeof(nlmsghdr)) return false;
    TMessage message;
    std::memcpy(&message.Header, data, sizeof(nlmsghdr));
    const size_t length = message.Header.nlmsg_len;
    if (length < kHeaderSize || length > size) return false;
    message.Payload = data + kHeaderSize;
    message.PayloadSize = length - kHeaderSize;
    if (!onMessage(message)) return true;
    const size_t step = NLMSG_ALIGN(length);
    if (step >= size) return true;
    data += step;
    size -= step;
  }
  return true;
}

// The error code an NLMSG_ERROR or NLMSG_DONE message carries (0: none). A
// DONE without a payload (older kernels) carries none; an ERROR too short to
// say counts as an error.
inline int MessageError(const TMessage& message) {
  int error = 0;
  if (message.Header.nlmsg_type == NLMSG_ERROR) {
    if (message.PayloadSize < sizeof error) return -EPROTO;
  } else if (message.PayloadSize < sizeof error) {
    return 0;
  }
  std::memcpy(&error, message.Payload, sizeof error);
  return error;
}

// Collects the answer to one dump request, datagram by datagram. Messages of
// other requests (another sequence number, e.g. a late reply to an earlier
// request) are passed over. The answer can only be trusted when it is
// Complete: a dump the kernel marked interrupted (NLM_F_DUMP_INTR: the list
// changed while it was being sent, so entries can be missing or repeated), a
// DONE or ERROR carrying an error, or a datagram cut short all leave it
// incomplete, and the caller asks again.
class TDumpReader {
 public:
  explicit TDumpReader(uint32_t sequence) : FSequence(sequence) {}

  // Feeds one received datagram; truncated is whether the socket cut it to
  // fit the buffer (MSG_TRUNC). Calls onMessage(const TMessage&) for each
  // data message of this dump.
  template <typename F>
  void Feed(const char* data, size_t size, bool truncated, F&& onMessage) {
    if (truncated) FDamaged = true;
    const bool whole = ForEachMessage(data, size, [&](const TMessage& message) {
      if (message.Header.nlmsg_seq != FSequence) return true;
      if ((message.Header.nlmsg_flags & NLM_F_DUMP_INTR) != 0) FDamaged = true;
      const auto type = message.Header.nlmsg_type;
      if (type == NLMSG_DONE || type == NLMSG_ERROR) {
        FError = MessageError(message);
        // An ERROR of 0 acknowledges the request; the dump still ends there.
        FFinished = true;
        return false;
      }
      if (type != NLMSG_NOOP) onMessage(message);
      return true;
    });
    if (!whole) FDamaged = true;
  }

  // The dump's end (DONE or ERROR) has arrived: read no further.
  bool Finished() const { return FFinished; }
  // Finished, with no error and nothing missing or interrupted.
  bool Complete() const { return FFinished && FError == 0 && !FDamaged; }
  // The error code the end carried (negative errno), 0 for none.
  int Error() const { return FError; }

 private:
  uint32_t FSequence;
  bool FFinished = false;
  bool FDamaged = false;
  int FError = 0;
};

// The first message answering request `sequence` in a datagram, into reply;
// false when there is none or the datagram is cut short before it.
inline bool FindReply(const char* data, size_t size, uint32_t sequence, TMessage& reply) {
  bool found = false;
  ForEachMessage(data, size, [&](const TMessage& message) {
    if (message.Header.nlmsg_seq != sequence) return true;
    reply = message;
    found = true;
    return false;
  });
  return found;
}

}  // namespace ifmeter

#endif
