// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// How many times the program's global operator new has run so far. Linking
// AllocationCounter.cpp replaces operator new and delete for the whole program.
std::int64_t AllocationCount();
