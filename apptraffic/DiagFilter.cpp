// SPDX-License-Identifier: MIT
// The kernel runs the program on each socket: ops of a code, a jump when
// true (yes, at most 255 bytes on) and one when false (no); reaching the
// end exactly passes the socket, jumping 4 bytes past it drops it. A chain
// of conditions with a jump to the end after each one makes their "or".
#include "apptraffic/DiagFilter.h"

#include <linux/inet_diag.h>
#include <sys/socket.h>

#include <cstring>

namespace {

struct TCondition {
  std::uint8_t Family;
  std::array<std::uint8_t, 16> Bytes;
};

void Append(std::vector<std::uint8_t>& program, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  program.insert(program.end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> LocalAddressFilter(const std::vector<TAddress>& addresses, int family,
                                             bool wildcard) {
  std::vector<TCondition> conditions;
  for (const TAddress& a : addresses)
    if (a.V4 || family == AF_INET6)
      conditions.push_back({static_cast<std::uint8_t>(a.V4 ? AF_INET : AF_INET6), a.Bytes});
  if (wildcard) {
    conditions.push_back({AF_INET, {}});
    if (family == AF_INET6) conditions.push_back({AF_INET6, {}});
  }
  std::vector<std::uint8_t> program;
  if (conditions.empty()) return program;
  const auto size = [](const TCondition& c) {
    return sizeof(inet_diag_bc_op) + sizeof(inet_diag_hostcond) + (c.Family == AF_INET ? 4 : 16);
  };
  std::size_t total = 0;
  for (const TCondition& c : conditions) total += size(c) + sizeof(inet_diag_bc_op);
  if (total > 60'000) {
    // Beyond what the jumps reach: one that passes everything.
    const inet_diag_bc_op pass{INET_DIAG_BC_JMP, sizeof pass, sizeof pass};
    Append(program, &pass, sizeof pass);
    return program;
  }
  for (const TCondition& c : conditions) {
    const std::size_t own = size(c);
    const bool last = &c == &conditions.back();
    inet_diag_bc_op test{};
    test.code = INET_DIAG_BC_S_COND;
    test.yes = static_cast<std::uint8_t>(own);  // to the jump to the end
    // Else the next condition; after the last, drop the socket.
    test.no = static_cast<std::uint16_t>(last ? own + sizeof(inet_diag_bc_op) + 4
                                              : own + sizeof(inet_diag_bc_op));
    Append(program, &test, sizeof test);
    inet_diag_hostcond host{};
    host.family = c.Family;
    host.prefix_len = static_cast<std::uint8_t>(c.Family == AF_INET ? 32 : 128);
    host.port = -1;
    Append(program, &host, sizeof host);
    Append(program, c.Bytes.data(), c.Family == AF_INET ? 4 : 16);
    inet_diag_bc_op jump{};
    jump.code = INET_DIAG_BC_JMP;
    jump.yes = sizeof(inet_diag_bc_op);
    jump.no = static_cast<std::uint16_t>(total - program.size());
    Append(program, &jump, sizeof jump);
  }
  return program;
}
