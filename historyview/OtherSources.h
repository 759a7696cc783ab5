// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <string>
#include <vector>

// Who may be behind Other, as one line ("Other: includes UDP of firefox,
// discord"); empty when nobody is known. Names are plain text.
QString OtherSourcesText(const std::vector<std::string>& udp,
                         const std::vector<std::string>& closed);

// A tooltip that shows text as it is: a program's name with markup in it
// is not taken for rich text.
QString PlainTip(const QString& text);
