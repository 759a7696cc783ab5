// SPDX-License-Identifier: MIT
// The meter on "all physical interfaces": one dump of the links a tick
// (scripted here), the physical members added up, each member's rates in
// the tooltip, and the frame zindrel-frame composes for the summed sample.
// A device-backed interface cannot be made on this machine, so a sysfs
// fixture says which links have a device.
#include <gtest/gtest.h>

#include <QStringList>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/TaskTrayIcon.h"
#include "app/ZDMain.h"
#include "app/tests/MeterFolder.h"
#include "core/BmpReader.h"
#include "core/IniFile.h"
#include "links/Links.h"
#include "links/tests/SharedLinks.h"
#include "tools/zindrel-frame/FrameTool.h"
#include "ui/MessageBox.h"

namespace fs = std::filesystem;

namespace {

TLink Link(std::int32_t index, const char* name, std::uint64_t received, std::uint64_t sent,
           const char* kind = "") {
  TLink l;
  l.Index = index;
  l.Name = name;
  l.Kind = kind;
  l.Loopback = std::string(name) == "lo";
  l.Received = received;
  l.Sent = sent;
  return l;
}

class AllPhysical : public testing::Test, protected TMeterFolder {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeMeterFolder({{"eth0", 1'000'000'000}}));
    Ifmeter_SetIndex(0);
    Ifmeter_Update();
    FOldPresenter = ZDMessageBox::SetPresenter([this](QWidget*, ZDMessageBox::TKind, const QString&,
                                                      const QString& text) { Errors << text; });
    // eth0, eth1 and (later) eth2 sit on devices; lo and the veth do not.
    SysNet = ExeDir + "/sys-class-net";
    for (const char* name : {"eth0", "eth1", "eth2"})
      fs::create_directories(SysNet + "/" + name + "/device");
    for (const char* name : {"lo", "veth0"}) fs::create_directories(SysNet + "/" + name);
    *Links = {Link(1, "lo", 10'000, 10'000), Link(2, "eth0", 5'000'000'000, 1'000'000'000),
              Link(3, "eth1", 700'000'000, 300'000'000),
              Link(4, "veth0", 1'000'000, 1'000'000, "veth")};
  }

  void TearDown() override {
    ZDMessageBox::SetPresenter(FOldPresenter);
    Ifmeter_Finalize();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
  }

  std::unique_ptr<TZDMainWindow> Make(const std::string& settings) {
    std::ofstream(SettingsPath) << settings;
    auto window =
        std::make_unique<TZDMainWindow>(TAppPaths{ExeDir, SettingsPath}, [this] { return Now; });
    window->SetLinks(std::make_unique<TSharedLinks>(Links), TSysfsNet(SysNet));
    return window;
  }
  void Tick(TZDMainWindow& window) {
    Now += std::chrono::seconds(1);
    window.TimerTimer();
  }
  TLink& Named(const std::string& name) {
    for (TLink& l : *Links)
      if (l.Name == name) return l;
    throw std::runtime_error("no link " + name);
  }
  void Move(const std::string& name, std::uint64_t in, std::uint64_t out) {
    Named(name).Received += in;
    Named(name).Sent += out;
  }
  static QStringList TipLines(const TZDMainWindow& window) {
    return window.TrayIcon()->Tip().split(QLatin1Char('\n'));
  }

  std::shared_ptr<std::vector<TLink>> Links = std::make_shared<std::vector<TLink>>();
  std::string SysNet;
  std::chrono::nanoseconds Now{0};
  QStringList Errors;

 private:
  ZDMessageBox::TPresenter FOldPresenter;
};

TEST_F(AllPhysical, TheMeterShowsTheMembersSumAndTheFrameOfThatSample) {
  auto window = Make("[Main]\nAdapterName=:physical\n");
  ASSERT_TRUE(window->AllPhysical());
  EXPECT_EQ(window->PhysicalNames(), (std::vector<std::string>{"eth0", "eth1"}));
  Tick(*window);  // every member's first reading: no traffic yet
  EXPECT_EQ(window->LastSample().RateTotal, 0);

  // In one second eth0 moves 1 MB in and 100 kB out, eth1 half that; the
  // veth's and the loopback's bytes are no part of it.
  Move("eth0", 1'000'000, 100'000);
  Move("eth1", 500'000, 50'000);
  Move("veth0", 9'999'999, 9'999'999);
  Move("lo", 123'456, 123'456);
  Tick(*window);
  const TTrafficSample& s = window->LastSample();
  EXPECT_EQ(s.RateIn, 1'500'000);
  EXPECT_EQ(s.RateOut, 150'000);
  EXPECT_EQ(s.RateTotal, 1'650'000);
  // Automatic full scales (no one link speed): 12 Mbit/s in of 20, 1.2
  // out of 2, 13.2 in all of 20.
  EXPECT_EQ(s.FullScaleIn, 2'500'000);
  EXPECT_EQ(s.FullScaleOut, 250'000);
  EXPECT_EQ(s.FullScaleTotal, 2'500'000);
  EXPECT_EQ(s.UsageIn, 6000);
  EXPECT_EQ(s.UsageOut, 6000);
  EXPECT_EQ(s.UsageTotal, 6600);

  const QStringList tip = TipLines(*window);
  ASSERT_GE(tip.size(), 3) << window->TrayIcon()->Tip().toStdString();
  EXPECT_EQ(tip[0].toStdString(), "Zindrel — 物理合計 ↓ 12.00 Mbps ↑ 1.20 Mbps");
  EXPECT_EQ(tip[1].toStdString(), "eth0 ↓ 8.00 Mbps ↑ 800.00 Kbps");
  EXPECT_EQ(tip[2].toStdString(), "eth1 ↓ 4.00 Mbps ↑ 400.00 Kbps");

  // The frame is zindrel-frame's for the two summed samples.
  const std::string bmp = ExeDir + "/expected.bmp";
  std::istringstream samples("0 0 0 0 0 0\n6600 1650000 6000 1500000 6000 150000\n");
  std::ostringstream err;
  ASSERT_EQ(RunFrameTool({ExeDir + "/skin/default", bmp}, samples, err), 0) << err.str();
  TBitmap expected;
  LoadBitmapFromFile(expected, bmp);
  const TBitmap& shown = window->Frame().FBuffer;
  ASSERT_EQ(shown.Width(), expected.Width());
  ASSERT_EQ(shown.Height(), expected.Height());
  int differing = 0;
  for (std::int64_t i = 0; i < std::int64_t{shown.Width()} * shown.Height(); ++i)
    differing += (shown.Pixels()[i] & 0xFFFFFFu) != (expected.Pixels()[i] & 0xFFFFFFu);
  EXPECT_EQ(differing, 0);
}

TEST_F(AllPhysical, MembersComingAndGoingMakeNoJumpAndExcludedOnesAreLeftOut) {
  auto window = Make("[Main]\nAdapterName=:physical\nExcludedAdapters=eth1\n");
  Tick(*window);
  Move("eth0", 1000, 0);
  Move("eth1", 5000, 5000);
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateIn, 1000);
  EXPECT_EQ(window->LastSample().RateOut, 0);

  // A card plugged in with 50 GB behind it; the list is rebuilt as the
  // network watch does after a change.
  Links->push_back(Link(5, "eth2", 50'000'000'000, 40'000'000'000));
  window->RefreshAdapters();
  Move("eth0", 2000, 0);
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateIn, 2000);
  EXPECT_EQ(window->LastSample().RateOut, 0);
  Move("eth2", 3000, 0);
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateIn, 3000);
  QStringList tip = TipLines(*window);
  ASSERT_EQ(tip.size(), 3) << window->TrayIcon()->Tip().toStdString();
  EXPECT_TRUE(tip[1].startsWith(QStringLiteral("eth0 ")));
  EXPECT_TRUE(tip[2].startsWith(QStringLiteral("eth2 ")));

  // eth0 goes: the sum neither drops nor goes negative.
  Links->erase(Links->begin() + 1);
  window->RefreshAdapters();
  Move("eth2", 1000, 0);
  Tick(*window);
  EXPECT_EQ(window->LastSample().RateIn, 1000);
  tip = TipLines(*window);
  ASSERT_EQ(tip.size(), 2);
  EXPECT_TRUE(tip[1].startsWith(QStringLiteral("eth2 ")));

  // The choice and the exclusion are kept by name.
  window.reset();
  const TIniFile ini = TIniFile::Open(SettingsPath);
  EXPECT_EQ(ini.ReadString("Main", "AdapterName", ""), ":physical");
  EXPECT_EQ(ini.ReadInteger("Main", "Adapter", -1), 0);
  EXPECT_EQ(ini.ReadString("Main", "ExcludedAdapters", ""), "eth1");
}

}  // namespace
