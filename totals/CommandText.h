// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <string>

#include "core/SettingsLocation.h"

// What the totals' two commands (--totals, --allowance) share before and
// around their own work: their words and the history they read.
namespace totals {

QString Tr(const char* context, const char* text);
QString Q(const std::string& text);
// One line: "zindrel: what" (a message of several lines joined).
std::string Line(QString text);

// The settings the command line names (or the usual ones, found as the
// meter finds them), with the language they choose put in use.
TSettingsLocation UseSettingsOf(const std::string& meterPath, const std::string& configFile);
// The history beside those settings: its path, or false with the line
// that says it is missing.
bool FindHistory(const TSettingsLocation& location, std::string& historyPath, std::string& err);

}  // namespace totals
