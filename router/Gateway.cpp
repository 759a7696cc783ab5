// SPDX-License-Identifier: MIT
#include "router/Gateway.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Turns the kernel's route and ARP tables into a default gateway and a neighbour's hardware
// address, and resolves host names to IPv4. The Read functions load a whole table as text and hand
// it to the matching parser, which skips the header line and any line that does not scan. A table
// that cannot be opened reads as empty text, so the parsers then return their empty or all-zero
// result.
std::string ReadSmallFile(const char* path) {
  std::ifstream in(path);
  std::string text;
  char buffer[4096];
  // The kernel's tables; a bound all the same.
  while (in && text.size() < (1u << 20)) {
    in.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  return text;
}

}  // namespace

TDefaultRoute ParseDefaultRoute(std::string_view text) {
  std::istringstream lines{std::string(text)};
  std::string line;
  std::getline(lines, line);  // the header
  // Starts at the largest unsigned value so that a lower metric replaces it; between equal metrics
  // the earlier line stays.
  unsigned best = ~0u;
  TDefaultRoute found;
  while (std::getline(lines, line)) {
    char name[64] = {};
    unsigned destination = 0, gateway = 0, flags = 0, refCnt = 0, use = 0, metric = 0, mask = 0;
    if (std::sscanf(line.c_str(), "%63s %x %x %x %u %u %u %x", name, &destination, &gateway, &flags,
                    &refCnt, &use, &metric, &mask) != 8)
      continue;
    // RTF_UP and RTF_GATEWAY; the lowest metric wins, as the kernel's does.
    if (destination != 0 || mask != 0 || (flags & 0x3) != 0x3 || metric >= best) continue;
    best = metric;
    in_addr address{};
    // No byte swap: on a little-endian host 0100A8C0 scans to a number whose bytes in memory are
    // C0 A8 00 01, which is 192.168.0.1.
    address.s_addr = gateway;  // the file holds it in network order
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, dotted, sizeof dotted);
    found.Gateway = dotted;
    found.Interface = name;
  }
  return found;
}

TDefaultRoute ReadDefaultRoute() {
  return ParseDefaultRoute(ReadSmallFile("/proc/net/route"));
}

std::array<std::uint8_t, 6> ParseNeighbourAddress(std::string_view text, const std::string& ip) {
  std::istringstream lines{std::string(text)};
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    char address[64] = {}, hardware[64] = {};
    unsigned type = 0, flags = 0;
    if (std::sscanf(line.c_str(), "%63s %x %x %63s", address, &type, &flags, hardware) != 4)
      continue;
    if (ip != address || (flags & 0x2) == 0) continue;  // ATF_COM: a complete entry
    // %x stores a whole unsigned int, so the six parts are scanned here and narrowed to bytes
    // afterwards.
    std::array<unsigned, 6> b{};
    if (std::sscanf(hardware, "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4],
                    &b[5]) != 6)
      continue;
    std::array<std::uint8_t, 6> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(b[i]);
    return out;
  }
  return {};
}

std::array<std::uint8_t, 6> ReadNeighbourAddress(const std::string& ip) {
  return ParseNeighbourAddress(ReadSmallFile("/proc/net/arp"), ip);
}

std::string ResolveIpv4(const std::string& host) {
  if (host.empty()) return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return {};
  char dotted[INET_ADDRSTRLEN] = {};
  // Points into the resolver's list, so the text must be made before the list is freed. Only the
  // first address is used.
  const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  ::inet_ntop(AF_INET, &in->sin_addr, dotted, sizeof dotted);
  ::freeaddrinfo(found);
  return dotted;
}
