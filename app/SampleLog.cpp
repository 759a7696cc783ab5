// SPDX-License-Identifier: MIT
#include "app/SampleLog.h"

#include <cinttypes>
#include <cstdlib>

// Writes samples as lines of six numbers to the file the environment names, emptied at start; a
// null FFile turns writing off.
TSampleLog::TSampleLog() {
  const char* path = std::getenv("ZINDREL_SAMPLE_LOG");
  if (path == nullptr || *path == '\0') return;
  FFile = std::fopen(path, "w");
  // Set before the first write, as setvbuf requires; each line's newline then flushes it.
  if (FFile != nullptr) std::setvbuf(FFile, nullptr, _IOLBF, 0);
}

TSampleLog::~TSampleLog() {
  if (FFile != nullptr) std::fclose(FFile);
}

void TSampleLog::Write(const TTrafficSample& s) {
  if (FFile == nullptr) return;
  std::fprintf(FFile, "%" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 "\n",
               s.UsageTotal, s.RateTotal, s.UsageIn, s.RateIn, s.UsageOut, s.RateOut);
}
