// SPDX-License-Identifier: MIT
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <string>

// What the meter's command line and its feed's share: the settings file
// that --config names, and the refusal of words the parser did not take.

// The last value of --config as typed; empty when none was given.
QString ConfigValue(const QCommandLineParser& parser, const QCommandLineOption& config);

// The settings file to read for a --config value: empty for none and for a
// folder (which ConfigRefusal refuses).
std::string ConfigPath(const QString& file);

// Why a --config value that was given cannot name a settings file: empty,
// or a folder. Nothing when it can.
std::optional<QString> ConfigRefusal(const QString& file);

// Why parse() refused arguments, told as the user typed them (Qt's own
// texts drop the dashes): an unknown option, a value missing after the last
// word for one of valueOptions (names without dashes), else Qt's text.
QString ParseRefusal(const QCommandLineParser& parser, const QStringList& arguments,
                     std::initializer_list<QString> valueOptions);
