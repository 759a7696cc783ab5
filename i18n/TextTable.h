// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// The English catalogue's entries of the contexts the Qt-free programs use,
// written at build time by i18n/texttable.py.
struct TTextEntry {
  const char* Source;   // the Japanese text of the sources
  const char* English;  // its translation
};

struct TTextContext {
  const char* Name;
  const TTextEntry* Entries;
  std::size_t Count;
};

extern const TTextContext kTextContexts[];
extern const std::size_t kTextContextCount;
