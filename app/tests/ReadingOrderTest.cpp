// SPDX-License-Identifier: MIT
// What the meter reads, and its full scale, whatever the order of the calls
// around it: options opened and cancelled, the network changing, a reload.
#include "app/tests/MainWindowFixture.h"

namespace {

// Whatever happens between start and the next tick, the meter reads the
// interface its settings choose, at the full scale of that interface's
// speed: the library's selection is no state it depends on.
TEST_F(MainWindow, WhatIsReadAndItsFullScaleFollowTheSettingsWhateverTheOrderOfCalls) {
  // wlan0 (54 Mbit/s) is chosen; eth0, the default route, is 100 Mbit/s.
  constexpr std::int64_t kWlanFullScale = 54'000'000 / 8;
  const auto dialog = [](TZDMainWindow& window, const std::function<void(TZDOptionWindow&)>& act) {
    QTimer::singleShot(0, [&window, act] {
      TZDOptionWindow* open = OpenOptionWindow();
      ASSERT_NE(open, nullptr);
      act(*open);
      (void)window;
    });
    window.MI_OptionClick();
  };
  const struct {
    const char* Name;
    std::function<void(TZDMainWindow&)> Act;
  } cases[] = {
      {"AtLoad", [](TZDMainWindow&) {}},
      {"OptionsPreviewAnotherAndCancel",
       [&](TZDMainWindow& window) {
         dialog(window, [](TZDOptionWindow& open) {
           open.ComboBox_Adapter->setCurrentIndex(0);  // eth0's details
           open.reject();
         });
       }},
      {"TickWhileTheDialogPreviewsAnother",
       [&](TZDMainWindow& window) {
         dialog(window, [this, &window](TZDOptionWindow& open) {
           open.ComboBox_Adapter->setCurrentIndex(0);
           Tick(window);
           open.reject();
         });
       }},
      {"NetworkChangesWhileTheDialogIsOpen",
       [&](TZDMainWindow& window) {
         dialog(window, [&window](TZDOptionWindow& open) {
           IfmeterFake_Reset();
           IfmeterFake_AddInterface("wlan0", nullptr, 54000000, 1500);
           IfmeterFake_AddInterface("eth0", nullptr, 100000000, 1500);
           window.RefreshAdapters();   // waits for the dialog
           open.Button_UpdateClick();  // the dialog's own list: wlan0 first now
           open.ComboBox_Adapter->setCurrentIndex(2);
           open.reject();
         });
       }},
      {"SkinReloadedByOptionsAccepted",
       [&](TZDMainWindow& window) {
         dialog(window, [](TZDOptionWindow& open) { open.accept(); });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    IfmeterFake_Reset();
    IfmeterFake_AddInterface("eth0", nullptr, 100000000, 1500);
    IfmeterFake_AddInterface("wlan0", nullptr, 54000000, 1500);
    Ifmeter_Finalize();
    Ifmeter_Initialize();
    Ifmeter_SetIndex(0);  // what anyone selected last is no matter
    WriteSettings("[Main]\nAdapterName=wlan0\n");
    auto window = Make();
    Tick(*window);
    c.Act(*window);
    const auto wlan0 = [] {
      const std::vector<std::string> names = StatsLibrary::Names();
      return static_cast<std::int32_t>(std::find(names.begin(), names.end(), "wlan0") -
                                       names.begin());
    };
    IfmeterFake_SetCounters(wlan0(), 1'000'000, 0);
    Tick(*window);  // a baseline where the interface moved in the list
    IfmeterFake_SetCounters(wlan0(), 1'000'000 + kWlanFullScale / 2, 0);
    Tick(*window);
    EXPECT_EQ(window->LastSample().RateIn, kWlanFullScale / 2);
    EXPECT_EQ(window->LastSample().FullScaleIn, kWlanFullScale);
    EXPECT_EQ(window->LastSample().UsageIn, 5000);
    window.reset();
    EXPECT_EQ(Settings().ReadString("Main", "AdapterName", "?"), "wlan0");
    EXPECT_EQ(Settings().ReadInt64("Main", "MaxTransfer_Total", -1), kWlanFullScale);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
    Errors.clear();
  }
}

}  // namespace
