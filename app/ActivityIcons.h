// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QStringList>
#include <array>
#include <string>

#include "measure/TrafficSampler.h"

// The tray's four pictures of what the link does: inout.ico, in.ico, out.ico
// and idle.ico in the program's images folder.
class TActivityIcons {
 public:
  // Reads the four from folder (ending in '/'). One that cannot be read is
  // replaced by fallback, so the meter still starts; the messages of those
  // are returned, each as the user sees it.
  QStringList Load(const std::string& folder, const QIcon& fallback);
  const QIcon& For(TActivity activity) const;

 private:
  std::array<QIcon, 4> FIcons;  // in the order of TActivity
};
