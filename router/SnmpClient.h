// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "router/RouterClient.h"

// SNMP v2c through net-snmp's single-session API, by numeric OID (Debian's
// net-snmp has no MIB files): IF-MIB's ifHCInOctets and ifHCOutOctets of
// the WAN port, else the 32-bit ifInOctets and ifOutOctets where the agent
// has no 64-bit ones. The WAN port is WanInterface (an ifName or ifIndex);
// else the interface of the router's default route (ipRouteIfIndex of
// 0.0.0.0); else the interface with the most bytes.
class TSnmpClient : public IRouterClient {
 public:
  explicit TSnmpClient(TRouterSettings settings);
  ~TSnmpClient() override;
  TSnmpClient(const TSnmpClient&) = delete;
  TSnmpClient& operator=(const TSnmpClient&) = delete;

  bool Connect(TProblem& problem) override;
  bool Ask(TCounters& counters, TProblem& problem) override;
  std::string Host() const override { return FHost; }
  std::string Describe() const override;

  // How the WAN port was chosen, in English ("set", "default route", "most bytes").
  const std::string& Chosen() const { return FChosen; }

 private:
  struct TValue {
    bool Present = false;
    bool Wide = false;  // Counter64
    std::uint64_t Number = 0;
    std::string Text;
  };
  using TOid = std::vector<unsigned long>;
  bool Get(const std::vector<TOid>& oids, std::vector<TValue>& values, TProblem& problem);
  // Every (last sub-identifier, value) under a column, a bounded walk.
  bool Walk(const TOid& column, std::vector<std::pair<std::uint32_t, TValue>>& rows,
            TProblem& problem);
  bool ChooseWan(TProblem& problem);
  EZDError Failed(int status) const;
  void Close();

  TRouterSettings FSettings;
  std::string FHost;
  void* FSession = nullptr;
  std::uint32_t FIndex = 0;
  std::string FWanName;
  std::string FChosen;
  bool FNarrow = false;  // only the 32-bit counters
};
