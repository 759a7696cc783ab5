#pragma once

#include <QString>
#include <cstdint>

// What the tray icon's tooltip tells: the interface and its current rates.
struct TTrayTipParts {
  QString Interface;        // empty: no interface is being watched
  std::int64_t RateIn = 0;  // bytes per second
  std::int64_t RateOut = 0;
  bool UnitBps = true;  // the meter's unit style

  bool operator==(const TTrayTipParts&) const = default;
};

// "Zindrel — wlan0 ↓ 12.34 Mbps ↑ 1.02 Mbps", in the language in use; just
// "Zindrel" without an interface. The tray keeps the first 63 bytes.
QString TrayTipText(const TTrayTipParts& parts);
