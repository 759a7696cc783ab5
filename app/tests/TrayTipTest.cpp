#include "app/TrayTip.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/Translations.h"

namespace {

struct TTipCase {
  const char* Name;
  TTrayTipParts Parts;
  const char* Expected;
};

class TrayTipCase : public testing::TestWithParam<TTipCase> {};

TEST_P(TrayTipCase, Reads) {
  const TTipCase& c = GetParam();
  for (const QString& language : {kLanguageJapanese, kLanguageEnglish}) {
    UseLanguage(language);
    EXPECT_EQ(TrayTipText(c.Parts).toStdString(), c.Expected) << language.toStdString();
  }
  ClearLanguage();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrayTipCase,
    testing::Values(TTipCase{"Bits",
                             {QStringLiteral("wlan0"), 1'542'500, 127'500, true, {}},
                             "Zindrel — wlan0 ↓ 12.34 Mbps ↑ 1.02 Mbps"},
                    TTipCase{"Bytes",
                             {QStringLiteral("eth0"), 1'540'000, 2'000, false, {}},
                             "Zindrel — eth0 ↓ 1.54 MB/s ↑ 2.00 KB/s"},
                    TTipCase{"Idle",
                             {QStringLiteral("eth0"), 0, 0, true, {}},
                             "Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps"},
                    // A name is shown as it is, places and all.
                    TTipCase{"NameWithAPlace",
                             {QStringLiteral("x%2"), 0, 0, false, {}},
                             "Zindrel — x%2 ↓ 0.00 KB/s ↑ 0.00 KB/s"},
                    TTipCase{"NoInterface", {QString(), 5000, 5000, true, {}}, "Zindrel"},
                    // Today's totals go on a line of their own.
                    TTipCase{"TodayBelowTheRates",
                             {QStringLiteral("lo"), 0, 0, false, QStringLiteral("↓ 5 MB ↑ 1 MB")},
                             "Zindrel — lo ↓ 0.00 KB/s ↑ 0.00 KB/s\n↓ 5 MB ↑ 1 MB"},
                    // Over the tray's 63 bytes, the title gives way to them.
                    TTipCase{"TitleGivesWayToToday",
                             {QStringLiteral("wlan0"), 1'542'500, 127'500, true,
                              QStringLiteral("Today ↓ 1.23 GB ↑ 45 MB")},
                             "wlan0 ↓ 12.34 Mbps ↑ 1.02 Mbps\nToday ↓ 1.23 GB ↑ 45 MB"},
                    TTipCase{"TodayWithoutAnInterface",
                             {QString(), 0, 0, true, QStringLiteral("Today ↓ 1 GB ↑ 2 MB")},
                             "Zindrel\nToday ↓ 1 GB ↑ 2 MB"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
