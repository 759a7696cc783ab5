// SPDX-License-Identifier: MIT
#include "netwatch/NetworkWatch.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ifmeter/linux/NetlinkReply.h"

namespace {

using namespace ifmeter;

// Notifications come one or a few to a datagram; a whole page is plenty.
constexpr std::size_t kBufferSize = 32 * 1024;

bool LinkChanged(const TMessage& message) {
  if (message.Header.nlmsg_type == RTM_DELLINK) return true;
  // Wireless extensions report scans and the like as RTM_NEWLINK with
  // IFLA_WIRELESS; those change nothing we list.
  bool wireless = false;
  ForEachAttributeAfter(
      message.Payload, message.PayloadSize, sizeof(ifinfomsg),
      [&](unsigned type, TAttribute) { wireless = wireless || type == IFLA_WIRELESS; });
  return !wireless;
}

bool DefaultRouteChanged(const TMessage& message) {
  if (message.PayloadSize < sizeof(rtmsg)) return true;
  rtmsg route;
  std::memcpy(&route, message.Payload, sizeof route);
  if (route.rtm_dst_len != 0) return false;
  std::uint32_t table = route.rtm_table;
  ForEachAttributeAfter(message.Payload, message.PayloadSize, sizeof(rtmsg),
                        [&](unsigned type, TAttribute attribute) {
                          if (type == RTA_TABLE) ReadValue(attribute, table);
                        });
  return table == RT_TABLE_MAIN;
}

}  // namespace

bool NetworkChangeIn(const char* data, std::size_t size) {
  bool changed = false;
  const bool whole = ForEachMessage(data, size, [&](const TMessage& message) {
    switch (message.Header.nlmsg_type) {
      case RTM_NEWLINK:
      case RTM_DELLINK:
        changed = message.PayloadSize < sizeof(ifinfomsg) || LinkChanged(message);
        break;
      case RTM_NEWROUTE:
      case RTM_DELROUTE:
        changed = DefaultRouteChanged(message);
        break;
      default:
        break;
    }
    return !changed;
  });
  return changed || !whole;
}

TNetworkWatch::TNetworkWatch() {
  FSocket = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (FSocket < 0) {
    FError = std::strerror(errno);
    return;
  }
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (bind(FSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    FError = std::strerror(errno);
    close(FSocket);
    FSocket = -1;
    return;
  }
  FBuffer.resize(kBufferSize);
}

TNetworkWatch::~TNetworkWatch() {
  if (FSocket >= 0) close(FSocket);
}

bool TNetworkWatch::Drain() {
  if (FSocket < 0) return false;
  bool changed = false;
  for (;;) {
    const ssize_t received = recv(FSocket, FBuffer.data(), FBuffer.size(), MSG_TRUNC);
    if (received < 0) {
      if (errno == EINTR) continue;
      // Lost notifications: what changed is unknown, so anything may have.
      if (errno == ENOBUFS) {
        changed = true;
        continue;
      }
      return changed;  // EAGAIN: nothing more waiting
    }
    if (received == 0) return changed;
    const auto size = static_cast<std::size_t>(received);
    if (size > FBuffer.size() || NetworkChangeIn(FBuffer.data(), size)) changed = true;
  }
}

std::int32_t ResolveAdapter(const std::string& name, std::int32_t adapter,
                            const std::vector<std::string>& names) {
  if (name.empty()) return adapter;
  // ':' is no part of a kernel name: all physical interfaces, or a newer
  // version's choice, which the interface list follows as the default route.
  if (name.front() == ':') return 0;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<std::int32_t>(i);
  return -1;
}
