// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

#include "measure/TrafficSampler.h"

// ZINDREL_SAMPLE_LOG: each tick's sample as a line for zindrel-frame, so a
// test can compose the frame the window should show. Nothing is written
// where the variable is unset or empty, or the file cannot be made.
class TSampleLog {
 public:
  TSampleLog();
  ~TSampleLog();
  TSampleLog(const TSampleLog&) = delete;
  TSampleLog& operator=(const TSampleLog&) = delete;

  // One line, out at once.
  void Write(const TTrafficSample& sample);

 private:
  std::FILE* FFile = nullptr;
};
