// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The option as the user typed it among arguments (arguments[0] is the
// program): "--bogus", "-x", "--bogus=1" as "--bogus", for a name that
// QCommandLineParser reports without its dashes; "--name" when not found.
// Only words before a "--" count.
QString OptionAsTyped(const QStringList& arguments, const QString& name);
