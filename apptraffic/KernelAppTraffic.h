// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "apptraffic/AppTraffic.h"

// Where the kernel's traffic per application looks: the defaults are this
// machine's /proc, the user's XDG data folders and language, and the
// calling process's user, and the exact helper's socket in the user's
// runtime folder. Tests and benchmarks point it elsewhere.
struct TAppTrafficOptions {
  std::string ProcRoot = "/proc";
  std::vector<std::string> DataDirs;   // empty: from the environment
  std::vector<std::string> Languages;  // empty: from the environment
  uid_t Uid;                           // whose processes are looked at
  // The exact helper's socket, read when the helper runs: the final
  // counters of the sockets the kernel destroys. "": none.
  std::string ExactSocket;
  TAppTrafficOptions();
};

std::unique_ptr<TAppTraffic> MakeKernelAppTraffic(TAppTrafficOptions options);
