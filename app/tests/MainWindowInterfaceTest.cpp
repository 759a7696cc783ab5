// SPDX-License-Identifier: MIT
// The meter window's interface: chosen by the settings, found again
// through network changes, and kept through the options dialog.
#include "app/tests/MainWindowFixture.h"

namespace {

TEST_F(MainWindow, CancelledOptionsStillReselectTheInterfaceAndReloadTheSkin) {
  WriteSettings("[Main]\nAdapter=1\nInterval=150\nGraphType=1\n");
  auto window = Make();
  TMeterSkin freshSkin;
  TMeterFrame fresh;
  LoadMeterSkin(freshSkin, fresh, TSkinFolder(ExeDir + "/skin/default"));
  // Traffic on interface 1 (half its full scale) draws bars into the graphs.
  Tick(*window);
  IfmeterFake_SetCounters(1, 6250000, 6250000);
  Tick(*window);
  ASSERT_FALSE(window->Frame().FGraphTotal == fresh.FGraphTotal);

  bool secondReturned = false;
  QTimer::singleShot(0, [&] {
    // A second options command while the dialog is open only raises it.
    window->MI_OptionClick();
    secondReturned = true;
    ASSERT_NE(OpenOptionWindow(), nullptr);
    OpenOptionWindow()->reject();
  });
  IfmeterFake_ClearCalls();
  window->MI_OptionClick();
  EXPECT_TRUE(secondReturned);
  EXPECT_EQ(OpenOptionWindow(), nullptr);
  // The configured interface again, with no update; then the skin reloads.
  const std::string calls = Calls();
  EXPECT_EQ(calls.substr(calls.rfind(", SetIndex")),
            ", SetIndex(1), GetName, GetAddress, GetSpeed64, GetMTU");
  EXPECT_TRUE(window->Frame().FGraphTotal == fresh.FGraphTotal);
  EXPECT_EQ(window->Timer()->interval(), 150);
  window.reset();
  EXPECT_EQ(Settings().ReadInteger("Main", "GraphType", -1), 1);
  EXPECT_EQ(Settings().ReadInteger("Main", "Interval", -1), 150);
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}

// GraphType 7 from the file shows the flame style in the dialog: Cancel keeps
// 7, OK stores 1. A skin that fails to load after OK is reported and
// everything else the dialog returned stays applied.
TEST_F(MainWindow, OptionsApplyWhateverTheSkinReloadDoes) {
  fs::create_directories(ExeDir + "/skin/broken");
  WriteSettings("[Main]\nAdapter=1\nGraphType=7\nAlpha=200\n");
  auto window = Make();

  QTimer::singleShot(0, [] { OpenOptionWindow()->reject(); });
  window->MI_OptionClick();
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(window->Frame().FGraphType, 7);

  QTimer::singleShot(0, [] {
    TZDOptionWindow* dialog = OpenOptionWindow();
    dialog->TrackBar_Alpha->setValue(100);
    dialog->FolderListBox()->SelectFolder("broken");
    dialog->Button_OK->click();
  });
  IfmeterFake_ClearCalls();
  window->PopupMenu()->MI_Option->trigger();  // the menu's path: the load error reaches the box
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_EQ(Errors[0].toStdString(), "ファイル " + ExeDir + "/skin/broken/ は開けません");
  EXPECT_DOUBLE_EQ(window->windowOpacity(), 100 / 255.0);
  EXPECT_EQ(window->Frame().FGraphType, 1);
  const std::string calls = Calls();
  EXPECT_EQ(calls.substr(calls.rfind(", SetIndex")),
            ", SetIndex(1), GetName, GetAddress, GetSpeed64, GetMTU");
  window.reset();
  EXPECT_EQ(Settings().ReadInteger("Main", "GraphType", -1), 1);
  EXPECT_EQ(Settings().ReadInteger("Main", "Alpha", -1), 100);
  EXPECT_EQ(Settings().ReadString("Main", "SkinDirectory", ""), "broken");
}

// Runs the event loop until the network watch's settle timer has fired.
void WaitForNetworkSettle(TZDMainWindow& window) {
  QSignalSpy settled(window.NetworkSettleTimer(), &QTimer::timeout);
  ASSERT_TRUE(settled.wait(2000));
}

TEST_F(MainWindow, AnOlderFilesIndexIsSavedAsTheInterfacesName) {
  WriteSettings("[Main]\nAdapter=1\n");
  Make().reset();
  EXPECT_EQ(Settings().ReadString("Main", "AdapterName", "?"), "wlan0");
  EXPECT_EQ(Settings().ReadInteger("Main", "Adapter", -1), 1);
}

TEST_F(MainWindow, NamedInterfaceIsFollowedThroughListChanges) {
  WriteSettings(
      "[Main]\nAdapter=1\nAdapterName=wlan0\nMaxTransfer_Total=1000\n"
      "MaxTransfer_In=1000\nMaxTransfer_Out=1000\n");
  auto window = Make();
  ASSERT_EQ(window->SelectedAdapter(), 1);

  // wlan0 now carries the default route: listed first. A burst of changes
  // is taken as one, after the settle time.
  IfmeterFake_Reset();
  const std::int32_t wlan0 = IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  IfmeterFake_AddInterface("eth0", nullptr, 100000000, 1500);
  IfmeterFake_SetCounters(wlan0, 5000, 5000);
  window->NetworkChanged();
  window->NetworkChanged();
  EXPECT_EQ(IfmeterFake_CallCount("Ifmeter_Initialize"), 0);  // not before the settle time
  WaitForNetworkSettle(*window);
  EXPECT_EQ(IfmeterFake_CallCount("Ifmeter_Initialize"), 1);
  EXPECT_EQ(window->SelectedAdapter(), 0);
  EXPECT_EQ(StatsLibrary::Describe(0).Name, "wlan0");
  // The first sample after the switch is a baseline, the next one a rate.
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateIn, 0);
  IfmeterFake_SetCounters(wlan0, 5500, 5000);
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateIn, 500);
  EXPECT_EQ(window->LastSample().UsageIn, 5000);

  // Gone: nothing is watched (zeros, idle) ...
  IfmeterFake_RemoveInterface(wlan0);
  window->RefreshAdapters();
  EXPECT_EQ(window->SelectedAdapter(), -1);
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateTotal, 0);
  EXPECT_EQ(window->LastSample().Activity, TActivity::Idle);
  // ... until it is back, listed second now, and read again unasked.
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("eth0", nullptr, 100000000, 1500);
  const std::int32_t back = IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  IfmeterFake_SetCounters(back, 100, 100);
  window->NetworkChanged();
  WaitForNetworkSettle(*window);
  EXPECT_EQ(window->SelectedAdapter(), 1);
  Tick(*window);
  IfmeterFake_SetCounters(back, 100, 400);
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateOut, 300);
  window.reset();
  EXPECT_EQ(Settings().ReadString("Main", "AdapterName", "?"), "wlan0");
  EXPECT_EQ(Settings().ReadInteger("Main", "Adapter", -1), 1);
}

// While the options dialog shows another interface (the library keeps one
// selection for the whole process), and when a change elsewhere rebuilds the list,
// the watched interface's bytes are still read, shown and recorded.
TEST_F(MainWindow, PreviewsAndUnrelatedChangesCostTheWatchedInterfaceNothing) {
  auto window = Make();
  ASSERT_TRUE(window->History()->Active());
  Tick(*window);
  QTimer::singleShot(0, [&] {
    TZDOptionWindow* dialog = OpenOptionWindow();
    ASSERT_NE(dialog, nullptr);
    dialog->ComboBox_Adapter->setCurrentIndex(1);  // shows wlan0's details
    IfmeterFake_SetCounters(0, 1000, 100);
    IfmeterFake_SetCounters(1, 7000, 7000);
    Tick(*window);
    EXPECT_EQ(window->LastSample().RateIn, 1000);
    EXPECT_EQ(window->LastSample().RateOut, 100);
    dialog->reject();
  });
  window->MI_OptionClick();

  // Another interface comes: the list is rebuilt, the reading goes on.
  IfmeterFake_AddInterface("veth9", nullptr, 0, 1500);
  window->NetworkChanged();
  WaitForNetworkSettle(*window);
  EXPECT_EQ(Ifmeter_Num(), 3);
  IfmeterFake_SetCounters(0, 3000, 300);
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateIn, 2000);
  EXPECT_EQ(window->History()->Watched().Name, "eth0");
  EXPECT_EQ(window->History()->Today(), (TTrafficTotals{3000, 300}));
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MainWindow, CancellingOptionsNeverChangesWhatIsWatched) {
  WriteSettings("[Main]\nAdapter=1\nAdapterName=wlan0\n");
  auto window = Make();
  QTimer::singleShot(0, [&] {
    // The list changes behind the dialog's back; the watch waits for it.
    window->RefreshAdapters();
    ASSERT_NE(OpenOptionWindow(), nullptr);
    OpenOptionWindow()->reject();
  });
  // The dialog's own refresh lists wlan0 first now.
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  IfmeterFake_AddInterface("eth0", nullptr, 100000000, 1500);
  window->MI_OptionClick();
  EXPECT_EQ(window->SelectedAdapter(), 0);
  EXPECT_EQ(StatsLibrary::Describe(0).Name, "wlan0");
  // The change that came while it was open was applied once it closed.
  const std::string calls = Calls();
  EXPECT_NE(calls.rfind("Finalize, Initialize"), calls.find("Finalize, Initialize")) << calls;
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MainWindow, UnknownSpeedAtFirstRunIsAutomaticAndTheGraphsDraw) {
  IfmeterFake_Reset();
  const std::int32_t wlan0 = IfmeterFake_AddInterface("wlan0", nullptr, 0, 1500);
  Ifmeter_Initialize();
  Ifmeter_SetIndex(0);
  Ifmeter_Update();
  auto window = Make();
  TMeterSkin freshSkin;
  TMeterFrame fresh;
  LoadMeterSkin(freshSkin, fresh, TSkinFolder(ExeDir + "/skin/default"));
  Tick(*window);
  IfmeterFake_SetCounters(wlan0, 3000, 0);
  Tick(*window);
  // 3000 B/s (24 kbit/s) on an automatic 50 kbit/s, as the meter shows
  // bits: 48 %, and a bar in the graphs.
  EXPECT_EQ(window->LastSample().UsageIn, 4800);
  EXPECT_FALSE(window->Frame().FGraphIn == fresh.FGraphIn);
  window.reset();
  for (const char* key : {"MaxTransfer_Total", "MaxTransfer_In", "MaxTransfer_Out"})
    EXPECT_EQ(Settings().ReadString("Main", key, "?"), "0") << key;
}

}  // namespace
