// SPDX-License-Identifier: MIT
// The meter window's settings: read at start, applied, and written back at
// every way of ending, never over a file that is not ours to replace.
#include "app/tests/MainWindowFixture.h"

namespace {

TEST_F(MainWindow, StartsUpInTheLibraryOrder) {
  WriteSettings("[Main]\nAdapter=1\n");
  auto window = Make();
  // The configured interface for the three full-scale defaults, whatever
  // was selected before, and the configured one last (found by the name it
  // has, after reading the list's names; its name and address kept to know
  // it again after a list change).
  const std::string calls = Calls();
  EXPECT_EQ(calls.rfind("SetIndex(1), GetName, GetAddress, GetSpeed64, GetMTU, ", 0), 0u) << calls;
  const std::string last = ", SetIndex(1), GetName, GetAddress, GetSpeed64, GetMTU";
  ASSERT_GE(calls.size(), last.size());
  EXPECT_EQ(calls.substr(calls.size() - last.size()), last) << calls;
  EXPECT_EQ(calls.find("Initialize"), std::string::npos) << calls;
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
  // Nothing is sampled until the window shows.
  EXPECT_EQ(calls.find("Update"), std::string::npos) << calls;
  EXPECT_EQ(window->LastDirtyRect(), QRect());
}

// Link speeds past 32 bits of bits per second, through the whole way: the
// dialog's text, the full scale a first run stores (speed div 8, bytes per
// second) and the usage of 1 Gbit/s received against it.
struct TLinkCase {
  const char* Name;
  std::int64_t Speed;        // bits per second; 0 unknown
  std::int64_t WifiBitrate;  // bits per second; 0 none
  const char* SpeedText;
  std::int64_t FullScale;
  std::int64_t UsageAt1Gbit;  // hundredths of a percent
  int SpinKbps;               // what the dialog's box shows
};

class MainWindowLinkSpeed : public MainWindow, public testing::WithParamInterface<TLinkCase> {};

TEST_P(MainWindowLinkSpeed, ShowsStoresAndScalesTheTrueSpeed) {
  const TLinkCase& c = GetParam();
  IfmeterFake_SetSpeed64(0, c.Speed);
  IfmeterFake_SetWifiBitrate(0, c.WifiBitrate);
  Ifmeter_Finalize();
  Ifmeter_Initialize();
  Ifmeter_SetIndex(0);
  Ifmeter_Update();
  auto window = Make();
  Tick(*window);
  IfmeterFake_SetCounters(0, 125'000'000, 0);
  Tick(*window);
  EXPECT_EQ(window->LastSample().UsageIn, c.UsageAt1Gbit);

  bool shown = false;
  QTimer::singleShot(0, [&] {
    TZDOptionWindow* dialog = OpenOptionWindow();
    ASSERT_NE(dialog, nullptr);
    shown = true;
    EXPECT_EQ(dialog->Label_MaxSpeed_Value->text().toStdString(), c.SpeedText);
    // The box shows the Kbps of the row in the unit that fits them.
    const std::int64_t bytes = std::int64_t{c.SpinKbps} * OptionRules::kBytesPerKbps;
    EXPECT_EQ(OptionRules::ScaleToBytes(dialog->SpinEdit_MaxTransfer_In->value(),
                                        OptionRules::FittingScaleUnit(bytes, true)),
              bytes);
    EXPECT_EQ(dialog->CheckBox_MaxTransfer_InAuto->isChecked(), c.Speed == 0);
    dialog->reject();
  });
  window->MI_OptionClick();
  EXPECT_TRUE(shown);
  window.reset();
  EXPECT_EQ(Settings().ReadInt64("Main", "MaxTransfer_In", -1), c.FullScale);
  EXPECT_EQ(Settings().ReadInt64("Main", "MaxTransfer_Total", -1), c.FullScale);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, MainWindowLinkSpeed,
    testing::Values(
        TLinkCase{"Fast100Mbit", 100'000'000, 0, "100 Mbps", 12'500'000, 100'000, 100'000},
        TLinkCase{"Gigabit", 1'000'000'000, 0, "1 Gbps", 125'000'000, 10'000, 1'000'000},
        TLinkCase{"Past32Bits2500Mbit", 2'500'000'000, 0, "2.5 Gbps", 312'500'000, 4000, 2'500'000},
        TLinkCase{"Ten10Gbit", 10'000'000'000, 0, "10 Gbps", 1'250'000'000, 1000, 10'000'000},
        TLinkCase{"Past32BitsOfBytes25Gbit", 25'000'000'000, 0, "25 Gbps", 3'125'000'000, 400,
                  25'000'000},
        TLinkCase{"Hundred100Gbit", 100'000'000'000, 0, "100 Gbps", 12'500'000'000, 100,
                  100'000'000},
        // Automatic, rounded in bits as the meter shows them: 1 Gbit/s is
        // 100 % of a 1 Gbit/s scale, and the box shows that scale.
        TLinkCase{"Unknown", 0, 0, "不明", 0, 10'000, 1'000'000},
        // Wi-Fi: the negotiated rate is shown as such, and the
        // scale stays automatic (the rate moves with the radio).
        TLinkCase{"WifiNegotiated", 0, 866'700'000, "866.7 Mbps（Wi-Fi、ネゴシエート値）", 0,
                  10'000, 1'000'000},
        // A link with a speed of its own shows that alone.
        TLinkCase{"SpeedBeforeBitrate", 1'000'000'000, 54'000'000, "1 Gbps", 125'000'000, 10'000,
                  1'000'000}),
    [](const testing::TestParamInfo<TLinkCase>& info) { return std::string(info.param.Name); });

TEST_F(MainWindow, FirstRunWritesEveryDefaultAtDestruction) {
  Make().reset();
  const TIniFile ini = Settings();
  EXPECT_EQ(ini.ReadInteger("Main", "Top", -1), 0);
  EXPECT_EQ(ini.ReadInteger("Main", "Left", -1), 0);
  EXPECT_EQ(ini.ReadInteger("Main", "Interval", -1), 1000);
  EXPECT_EQ(ini.ReadInteger("Main", "Alpha", -1), 200);
  EXPECT_EQ(ini.ReadString("Main", "FixPosition", ""), "0");
  EXPECT_EQ(ini.ReadString("Main", "StayOnTop", ""), "0");
  EXPECT_EQ(ini.ReadInteger("Main", "GraphType", -1), 0);
  EXPECT_EQ(ini.ReadString("Main", "SkinDirectory", ""), "default");
  EXPECT_EQ(ini.ReadInteger("Main", "Adapter", -1), 0);
  // 100,000,000 bits per second of interface 0, div 8.
  EXPECT_EQ(ini.ReadInteger("Main", "MaxTransfer_Total", -1), 12500000);
  EXPECT_EQ(ini.ReadInteger("Main", "MaxTransfer_In", -1), 12500000);
  EXPECT_EQ(ini.ReadInteger("Main", "MaxTransfer_Out", -1), 12500000);
  EXPECT_EQ(ini.ReadString("Main", "UnitBps", ""), "1");
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(MainWindow, AppliesAndWritesBackTheValuesRead) {
  WriteSettings(
      "[Main]\nTop=40\nLeft=30\nInterval=50\nAlpha=300\nFixPosition=2\nStayOnTop=1\n"
      "GraphType=257\nAdapter=5\nMaxTransfer_Total=1000\nUnitBps=0\n; kept\nExtra=x\n");
  auto window = Make();
  EXPECT_EQ(window->pos(), QPoint(30, 40));
  // Below 100 ms runs at 100 and is written back so.
  EXPECT_EQ(window->Timer()->interval(), 100);
  EXPECT_NEAR(window->windowOpacity(), 44 / 255.0, 0.01);
  EXPECT_TRUE(window->FixPosition());
  EXPECT_TRUE(window->StayOnTop());
  window.reset();

  const TIniFile ini = Settings();
  EXPECT_EQ(ini.ReadInteger("Main", "Interval", -1), 100);
  EXPECT_EQ(ini.ReadInteger("Main", "Alpha", -1), 44);
  EXPECT_EQ(ini.ReadString("Main", "FixPosition", ""), "1");
  EXPECT_EQ(ini.ReadInteger("Main", "GraphType", -1), 1);
  // An interface beyond the list is kept as it was.
  EXPECT_EQ(ini.ReadInteger("Main", "Adapter", -1), 5);
  EXPECT_EQ(ini.ReadInteger("Main", "MaxTransfer_Total", -1), 1000);
  EXPECT_EQ(ini.ReadString("Main", "UnitBps", ""), "0");
  EXPECT_EQ(ini.ReadString("Main", "Extra", ""), "x");
  EXPECT_NE(ini.Text().find("; kept"), std::string::npos);
}

TEST_F(MainWindow, TakesTheSkinsSize) {
  auto window = Make();
  const TIniFile skin = TIniFile::Open(ExeDir + "/skin/default/skin.ini");
  EXPECT_EQ(window->size(),
            QSize(skin.ReadInteger("Window", "Width", 0), skin.ReadInteger("Window", "Height", 0)));
}

TEST_F(MainWindow, ASkinThatFailsLeavesInterfaceZeroSelected) {
  WriteSettings("[Main]\nSkinDirectory=missing\nAdapter=1\n");
  auto window = Make();
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains(QStringLiteral("missing"))) << Errors[0].toStdString();
  // The full scales' defaults were of the configured interface.
  const std::string described = "SetIndex(1), GetName, GetAddress, GetSpeed64, GetMTU";
  EXPECT_EQ(Calls(), described + ", " + described + ", " + described);
  // The form's design size stays.
  EXPECT_EQ(window->size(), QSize(126, 29));
  // The meter still runs (an empty frame) and the settings still go back.
  Tick(*window);
  window.reset();
  EXPECT_EQ(Settings().ReadString("Main", "SkinDirectory", ""), "missing");
  EXPECT_EQ(Settings().ReadInteger("Main", "Adapter", -1), 1);
}

TEST_F(MainWindow, FailingIconsAreReportedAndTheSettingsStillRoundTrip) {
  fs::remove(ExeDir + "/images/in.ico");
  std::ofstream(ExeDir + "/images/out.ico") << "not an icon";
  WriteSettings("[Main]\nAlpha=100\nInterval=500\nSkinDirectory=default\nMaxTransfer_In=777\n");
  auto window = Make();
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains(QStringLiteral("in.ico")));
  EXPECT_TRUE(Errors[0].contains(QStringLiteral("out.ico")));
  EXPECT_FALSE(Errors[0].contains(QStringLiteral("idle.ico")));
  // Start-up went on: the skin loaded and the configured interface was chosen.
  EXPECT_NE(window->size(), QSize(126, 29));
  const std::string described = "SetIndex(0), GetName, GetAddress, GetSpeed64, GetMTU";
  EXPECT_EQ(Calls(), described + ", " + described + ", " + described + ", " + described);
  Tick(*window);
  window.reset();
  const TIniFile ini = Settings();
  EXPECT_EQ(ini.ReadInteger("Main", "Alpha", -1), 100);
  EXPECT_EQ(ini.ReadInteger("Main", "Interval", -1), 500);
  EXPECT_EQ(ini.ReadInteger("Main", "MaxTransfer_In", -1), 777);
}

TEST_F(MainWindow, ATerminationSignalSavesOnceAndCloses) {
  WriteSettings("[Main]\nAlpha=120\n");
  auto window = Make();
  QSignalSpy closed(window.get(), &TZDMainWindow::Closed);
  window->EndBySignal();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(Settings().ReadInteger("Main", "Alpha", -1), 120);
  EXPECT_EQ(Settings().ReadInteger("Main", "Interval", -1), 1000);
  // The destruction that follows leaves the file alone.
  WriteSettings("[Main]\nAlpha=7\n");
  window.reset();
  EXPECT_EQ(Settings().ReadInteger("Main", "Alpha", -1), 7);
}

TEST_F(MainWindow, AnEndOfSessionSavesAndTheWindowGoesOn) {
  auto window = Make();
  window->WMEndSession();
  EXPECT_EQ(Settings().ReadInteger("Main", "Left", -1), 0);
  window->move(33, 44);
  Tick(*window);
  window.reset();
  EXPECT_EQ(Settings().ReadInteger("Main", "Left", -1), 33);
  EXPECT_EQ(Settings().ReadInteger("Main", "Top", -1), 44);
}

// The user's Exit may show a failed save in a box; every other end tells it
// on stderr and goes on ending, with no box to wait for.
TEST_F(MainWindow, AFailedSaveIsShownAtExitAndToldOnStderrAtEveryOtherEnd) {
  // A file where the settings' folder should be: no one can make that folder.
  std::ofstream(ExeDir + "/blocker") << "x";
  const std::string badPath = ExeDir + "/blocker/zindrel/Zindrel.ini";
  const std::string message = "ファイル " + badPath + " に書き込めません";
  const std::vector<std::pair<const char*, std::function<void(TZDMainWindow&)>>> ends = {
      {"exit", [](TZDMainWindow& w) { w.PopupMenu()->MI_Exit->trigger(); }},
      {"signal", [](TZDMainWindow& w) { w.EndBySignal(); }},
      {"session", [](TZDMainWindow& w) { w.WMEndSession(); }},
      {"destruction", [](TZDMainWindow&) {}}};
  for (const auto& [name, end] : ends) {
    Errors.clear();
    auto window = std::make_unique<TZDMainWindow>(TAppPaths{ExeDir, badPath});
    // The history's own word on the folder comes before the ending's.
    ASSERT_TRUE(window->History()->WaitOpened());
    testing::internal::CaptureStderr();
    end(*window);
    window.reset();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    if (std::string(name) == "exit") {
      ASSERT_EQ(Errors.size(), 1) << name;
      EXPECT_EQ(Errors[0].toStdString(), message);
      EXPECT_EQ(stderrText, "") << "Exit saves once";
    } else {
      EXPECT_TRUE(Errors.isEmpty()) << name << ": " << Errors.join('|').toStdString();
      EXPECT_NE(stderrText.find("settings not saved: " + message), std::string::npos)
          << name << ": " << stderrText;
    }
  }
}

// A settings file that is there but cannot be read at start (here a FIFO,
// which root cannot read either) is said once and never written in that
// run, also when it has become readable by the end.
TEST_F(MainWindow, SettingsUnreadableAtStartAreNeverWrittenBack) {
  ASSERT_EQ(::mkfifo(SettingsPath.c_str(), 0600), 0);
  auto window = Make();
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains(QString::fromStdString(SettingsPath))) << Errors[0].toStdString();
  EXPECT_EQ(window->pos(), QPoint(0, 0));  // the defaults

  fs::remove(SettingsPath);
  const std::string users = "[Main]\nLeft=300\nTop=200\nSkinDirectory=mine\n";
  WriteSettings(users);
  window->move(5, 6);
  testing::internal::CaptureStderr();
  window->WMEndSession();
  window->PopupMenu()->MI_Exit->trigger();
  window.reset();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Errors.size(), 1) << Errors.join('|').toStdString();
  std::ifstream in(SettingsPath);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), users);
}

// No file at start (a home mounted late, say): a file that appears before
// the first save is the user's and is left alone; once this run has
// written the file, later saves replace it as usual.
TEST_F(MainWindow, ASettingsFileThatAppearedDuringTheRunIsNotReplaced) {
  auto window = Make();
  const std::string users = "[Main]\nLeft=300\nSkinDirectory=mine\n";
  WriteSettings(users);
  testing::internal::CaptureStderr();
  window.reset();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("appeared after start"), std::string::npos);
  std::ifstream in(SettingsPath);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), users);

  fs::remove(SettingsPath);
  window = Make();
  window->WMEndSession();
  window->move(21, 22);
  window.reset();
  EXPECT_EQ(Settings().ReadInteger("Main", "Left", -1), 21);
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// A settings file that links to a file not made yet (--config conf/link.ini,
// or Zindrel.ini beside the program): the file is made where the link
// points and the link stays; a target that appears during a run is the
// user's and is left alone.
TEST_F(MainWindow, ALinkToASettingsFileNotMadeYetIsWrittenThrough) {
  const std::string link = ExeDir + "/conf/link.ini";
  const std::string real = ExeDir + "/conf/real.ini";
  fs::create_directory(ExeDir + "/conf");
  fs::create_symlink("real.ini", link);
  auto window = std::make_unique<TZDMainWindow>(TAppPaths{ExeDir, link});
  window->move(33, 44);
  testing::internal::CaptureStderr();
  window.reset();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("not saved"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(TIniFile::Open(real).ReadInteger("Main", "Left", -1), 33);

  fs::remove(real);
  window = std::make_unique<TZDMainWindow>(TAppPaths{ExeDir, link});
  const std::string users = "[Main]\nLeft=300\n";
  std::ofstream(real) << users;
  testing::internal::CaptureStderr();
  window.reset();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("appeared after start"), std::string::npos);
  std::ifstream in(real);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), users);
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// The user's settings folder is made at the first save; until then a
// shipped default beside the program gives the starting values, and is
// never written.
TEST_F(MainWindow, AFirstRunInTheUsersFolderStartsFromTheShippedDefault) {
  const std::string seed = ExeDir + "/Zindrel.ini";
  const std::string user = ExeDir + "/home/.config/zindrel/Zindrel.ini";
  std::ofstream(seed) << "[Main]\nLeft=61\nTop=52\nAlpha=90\n; shipped\n";
  TAppPaths paths{ExeDir, user};
  paths.SettingsSeedPath = seed;
  auto window = std::make_unique<TZDMainWindow>(paths);
  EXPECT_EQ(window->pos(), QPoint(61, 52));
  window->move(70, 80);
  window.reset();
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
  const TIniFile saved = TIniFile::Open(user);
  EXPECT_EQ(saved.ReadInteger("Main", "Left", -1), 70);
  EXPECT_EQ(saved.ReadInteger("Main", "Alpha", -1), 90);
  EXPECT_EQ(fs::status(fs::path(user).parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);
  // From now on the user's file is read; the default stays as shipped.
  window = std::make_unique<TZDMainWindow>(paths);
  EXPECT_EQ(window->pos(), QPoint(70, 80));
  window.reset();
  EXPECT_EQ(TIniFile::Open(seed).ReadInteger("Main", "Left", -1), 61);
}

// Settings made on Windows spell the skin folder in any case: the folder
// loads, no box, and the setting is written back as it was.
TEST_F(MainWindow, TheSkinFolderIsFoundIgnoringCase) {
  WriteSettings("[Main]\nSkinDirectory=DEFAULT\n");
  auto window = Make();
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
  TMeterSkin freshSkin;
  TMeterFrame fresh;
  LoadMeterSkin(freshSkin, fresh, TSkinFolder(ExeDir + "/skin/default"));
  EXPECT_EQ(window->size(), QSize(freshSkin.FSkinWidth, freshSkin.FSkinHeight));

  // Cancel in the options keeps it working.
  QTimer::singleShot(0, [] {
    ASSERT_NE(OpenOptionWindow(), nullptr);
    OpenOptionWindow()->reject();
  });
  window->MI_OptionClick();
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
  window.reset();
  EXPECT_EQ(Settings().ReadString("Main", "SkinDirectory", ""), "DEFAULT");
}

}  // namespace
