// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

#include "router/RouterClient.h"

// UPnP IGD through miniupnpc: SSDP discovery on the link of the default
// route (from this host's own address there, never through a daemon of the
// host), the IGD whose description is at Address where one is set, then
// WANCommonInterfaceConfig's GetTotalBytesReceived and GetTotalBytesSent.
// Their ui4 values wrap at 4 GiB. Nothing is mapped or changed on the IGD.
class TUpnpClient : public IRouterClient {
 public:
  explicit TUpnpClient(TRouterSettings settings);

  bool Connect(TProblem& problem) override;
  bool Ask(TCounters& counters, TProblem& problem) override;
  std::string Host() const override { return FHost; }
  std::string Describe() const override;

 private:
  bool Value(const char* action, const char* name, std::uint64_t& value, TProblem& problem);

  TRouterSettings FSettings;
  std::string FHost;
  std::string FControlUrl;
  std::string FServiceType;
};
