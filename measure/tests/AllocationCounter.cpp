// SPDX-License-Identifier: MIT
#include "measure/tests/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Kept out of the tests' own file: inlined into them, GCC takes malloc and
// free behind new and delete for a mismatch.
namespace {
std::int64_t GAllocations = 0;
}

std::int64_t AllocationCount() {
  return GAllocations;
}

void* operator new(std::size_t size) {
  ++GAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
