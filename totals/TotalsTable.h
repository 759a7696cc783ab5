// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "totals/TotalsReport.h"

// The report as a short table per interface, for people, in the language in
// use (needs a QCoreApplication), decimal units as the meter shows them.
std::string TotalsTable(const TTotalsReport& report);
