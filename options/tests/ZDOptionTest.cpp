// SPDX-License-Identifier: MIT
#include "options/ZDOption.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ifmeter/ifmeter_fake.h"
#include "options/FolderListBox.h"
#include "ui/MessageBox.h"

namespace fs = std::filesystem;

namespace {}  // namespace

// Readable failures for whole records.
void PrintTo(const TOptionInformation& i, std::ostream* os) {
  *os << "{Alpha " << int{i.Alpha} << ", Interval " << i.Interval << ", GraphType " << i.GraphType
      << ", SkinRoot " << i.SkinRoot << ", SkinDirectory " << i.SkinDirectory << ", Adapter "
      << i.Adapter << ", Total " << i.MaxTransfer_Total << ", In " << i.MaxTransfer_In << ", Out "
      << i.MaxTransfer_Out << ", UnitBps " << i.UnitBps << ", AdapterName " << i.AdapterName << "}";
}

namespace {

// One message box the dialog asked for, recorded instead of shown.
struct TShownBox {
  ZDMessageBox::TKind kind;
  QString title;
  QString text;
};

// The second address has bytes below 0x10, so its label proves that each byte is padded to two
// digits.
const uint8_t kMac0[6] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
const uint8_t kMac1[6] = {0x02, 0x00, 0x00, 0xAB, 0xCD, 0xEF};

// Runs the real dialog against a temporary skin tree and a fake interface library. A test passes a
// settings record to Run, which opens the modal dialog, lets the test's callback operate the
// widgets and close it, and returns the record as the dialog left it. Message boxes land in boxes_
// and library calls in the fake's log, so a test can check the returned values, the prompts and
// the order of calls. The callback has to close the dialog itself.
class OptionWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    exeDir_ = fs::temp_directory_path() / ("zindrel-options-" + std::to_string(getpid()));
    fs::remove_all(exeDir_);
    for (const char* name : {"default", "Blue", "_old", ".svn"})
      fs::create_directories(exeDir_ / "skin" / name);
    std::ofstream(exeDir_ / "skin" / "readme.txt") << "x";

    // Reset comes first because the fake's interfaces outlive a single test. The order of adding
    // sets the library's index: eth0 is 0, wlan0 is 1.
    IfmeterFake_Reset();
    IfmeterFake_AddInterface("eth0", kMac0, 100'000'000, 1500);
    IfmeterFake_AddInterface("wlan0", kMac1, 54'000'000, 1492);

    // A real message box would wait for a user and stall the test. The lambda holds this, so
    // TearDown has to put the old presenter back before the fixture is destroyed.
    oldPresenter_ = ZDMessageBox::SetPresenter(
        [this](QWidget*, ZDMessageBox::TKind kind, const QString& title, const QString& text) {
          boxes_.push_back({kind, title, text});
        });
  }

  void TearDown() override {
    ZDMessageBox::SetPresenter(oldPresenter_);
    fs::remove_all(exeDir_);
  }

  // The baseline record, built from values that come back unchanged when OK is pressed untouched:
  // the interval is a multiple of 100 ms and the skin is spelled as its folder. The full scales
  // are bytes per second, so 12'500'000 x 8 is 100 Mbit/s, with 8 and 10 Mbit/s for in and out.
  // Tests alter one or two fields and compare whole records.
  static TOptionInformation Settings() {
    TOptionInformation info;
    info.Alpha = 200;
    info.Interval = 1000;
    info.GraphType = 0;
    info.SkinRoot = "skin";
    info.SkinDirectory = "default";
    info.Adapter = 0;
    info.MaxTransfer_Total = 12'500'000;
    info.MaxTransfer_In = 1'000'000;
    info.MaxTransfer_Out = 1'250'000;
    info.UnitBps = true;
    return info;
  }

  // Runs the modal dialog on info; act drives the open dialog and closes it.
  TOptionInformation Run(TOptionInformation info, std::function<void(TZDOptionWindow&)> act) {
    // Set only once the callback has found an open dialog. A failed ASSERT_NE leaves the lambda
    // but not Run, so the check after the dialog is what reports that the test's steps were
    // skipped.
    bool acted = false;
    // Queued before the dialog opens because ExecuteOptionWindow blocks in the dialog's own event
    // loop. That loop fires the timer, so the callback runs while the dialog is up. Capturing by
    // reference works because Run is still on the stack then.
    QTimer::singleShot(0, [&] {
      TZDOptionWindow* window = OpenOptionWindow();
      ASSERT_NE(window, nullptr);
      acted = true;
      act(*window);
      // A case that forgot to close the dialog must not hang the run.
      if (OpenOptionWindow() && OpenOptionWindow()->isVisible()) {
        ADD_FAILURE() << "the dialog was left open";
        // The qualified call goes past the dialog's own done(), so FormClose does not run and no
        // further prompt can arise while the stuck dialog is being ended.
        OpenOptionWindow()->QDialog::done(QDialog::Rejected);
      }
    });
    ExecuteOptionWindow(info, exeDir_.string(), nullptr);
    EXPECT_TRUE(acted);
    EXPECT_EQ(OpenOptionWindow(), nullptr);
    // info is Run's own copy, so the caller's record stays as it was and can serve as the expected
    // value.
    return info;
  }

  static std::string CallLog() { return IfmeterFake_CallLog(); }

  // Parent of the "skin" folder; the dialog joins it with SkinRoot to find the skins.
  fs::path exeDir_;
  std::vector<TShownBox> boxes_;
  ZDMessageBox::TPresenter oldPresenter_;
};

std::string Str(const QString& text) {
  return text.toStdString();
}

// Checks the fixed texts, the font and the skin list as the dialog opens. The title matters beyond
// this test, since the prompt for a missing skin carries the same one.
TEST_F(OptionWindowTest, OpensWithTheTextsOfBothPages) {
  Run(Settings(), [](TZDOptionWindow& w) {
    EXPECT_EQ(Str(w.windowTitle()), "Zindrel - オプション");
    EXPECT_EQ(w.PageControl->currentIndex(), 0);
    EXPECT_EQ(Str(w.PageControl->tabText(0)), "基本");
    EXPECT_EQ(Str(w.PageControl->tabText(1)), "ネットワークアダプタ");
    EXPECT_EQ(Str(w.Button_Cancel->text()), "キャンセル(&C)");
    EXPECT_EQ(Str(w.Button_OK->text()), "更新(&A)");
    EXPECT_EQ(Str(w.Label_AlphaMin->text()), "0%");
    EXPECT_EQ(Str(w.Label_AlphaMax->text()), "100%");
    EXPECT_EQ(Str(w.Label_IntervalMax->text()), "10,000ms");
    EXPECT_EQ(Str(w.RadioGroup_GraphType_Items->button(1)->text()), "炎");
    EXPECT_EQ(Str(w.Label_MaxTransfer_In->text()), "基準 (受信) :");
    EXPECT_EQ(Str(w.Label_Notes->text()), "* 上の数値をグラフ、および％表示の基準にします");
    EXPECT_EQ(Str(w.RadioGroup_Unit->title()), "単位 (1B/s = 8bps)");
    EXPECT_EQ(Str(w.Button_Update->text()), "最新の情報に更新");
    EXPECT_EQ(w.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(w.font().pixelSize(), 12);
    // The skin list: folders only, no dot folders, ordered ignoring case.
    TFolderListBox* list = w.FolderListBox();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(Str(list->item(0)->text()), "_old");
    EXPECT_EQ(Str(list->item(1)->text()), "Blue");
    EXPECT_EQ(Str(list->item(2)->text()), "default");
    EXPECT_EQ(list->SelectedIndex(), 2);
    w.Button_Cancel->click();
  });
}

// Each row opens the dialog on Settings() changed by `in`, checks what the
// dialog shows, presses OK untouched and compares with `out`.
struct TUntouchedCase {
  const char* name;
  // Changes the baseline before the dialog opens.
  std::function<void(TOptionInformation&)> in;
  std::function<void(TZDOptionWindow&)> shows;
  // Applied on top of the record that `in` has already changed, so it states only what the dialog
  // itself alters.
  std::function<void(TOptionInformation&)> out;
};

void PrintTo(const TUntouchedCase& c, std::ostream* os) {
  *os << c.name;
}

class OptionWindowUntouched : public OptionWindowTest,
                              public testing::WithParamInterface<TUntouchedCase> {};

TEST_P(OptionWindowUntouched, OkReturnsTheValuesTheRulesGive) {
  const TUntouchedCase& c = GetParam();
  TOptionInformation info = Settings();
  c.in(info);
  // Copied after `in` has run; with Same as `out`, the expected result is therefore exactly the
  // record passed in.
  TOptionInformation expected = info;
  c.out(expected);
  const TOptionInformation result = Run(info, [&](TZDOptionWindow& w) {
    c.shows(w);
    w.Button_OK->click();
  });
  EXPECT_EQ(result, expected);
  // None of the rows leaves the skin list without a selection, so no prompt may appear.
  EXPECT_TRUE(boxes_.empty());
}

// Returns a check to run later on the open dialog. The copied label pointer stays valid because
// the callers pass string literals. The label is a percentage, not the slider position: 200 reads
// 78 %, as 200 / 255 = 78.4 %.
auto Alpha(int position, const char* label) {
  return [=](TZDOptionWindow& w) {
    EXPECT_EQ(w.TrackBar_Alpha->value(), position);
    EXPECT_EQ(Str(w.Label_CurrentAlpha->text()), label);
  };
}
// One slider step is 100 ms, so 1000 sits at 10 and reads 1 second, and 250 sits at 2. Values
// above the slider's end, such as 20000, stop at 100, which is 10 seconds.
auto Interval(int position, const char* label) {
  return [=](TZDOptionWindow& w) {
    EXPECT_EQ(w.TrackBar_Interval->value(), position);
    EXPECT_EQ(Str(w.Label_CurrentInterval->text()), label);
  };
}
// checkedId() is -1 when no button is checked. That is what a negative graph type gives, while one
// past the last button checks the last: 5 shows button 1.
auto GraphShown(int index) {
  return [=](TZDOptionWindow& w) { EXPECT_EQ(w.RadioGroup_GraphType_Items->checkedId(), index); };
}
// What a full-scale box shows: its figure and the unit beside it.
struct TScaleShown {
  double Value;
  const char* Unit;
};
// The figure and the unit are checked together because neither says anything alone: 100 is
// 12'500'000 bytes per second in Mbps but a thousand times that in Gbps.
void ExpectScale(QDoubleSpinBox* spin, QLabel* unit, TScaleShown shown) {
  EXPECT_DOUBLE_EQ(spin->value(), shown.Value);
  EXPECT_EQ(Str(unit->text()), shown.Unit);
}
// Takes its three expectations in the order total, in, out.
auto SpinsShow(TScaleShown total, TScaleShown in, TScaleShown out) {
  return [=](TZDOptionWindow& w) {
    ExpectScale(w.SpinEdit_MaxTransfer_Total, w.Label_MaxTransfer_Total_Unit, total);
    ExpectScale(w.SpinEdit_MaxTransfer_In, w.Label_MaxTransfer_In_Unit, in);
    ExpectScale(w.SpinEdit_MaxTransfer_Out, w.Label_MaxTransfer_Out_Unit, out);
  };
}
// Serves as `in` for the plain baseline and as `out` when nothing may change.
void Same(TOptionInformation&) {}

// Each row isolates one rule for values that are out of range, rounded for display or spelled
// differently. The last argument turns a row's name into its test name, so the names have to be
// unique and limited to letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Values, OptionWindowUntouched,
    testing::Values(
        TUntouchedCase{"Alpha200", Same, Alpha(200, "78 %"), Same},
        TUntouchedCase{"Alpha0", [](auto& i) { i.Alpha = 0; }, Alpha(0, "0 %"), Same},
        TUntouchedCase{"Interval1000", Same, Interval(10, "1 秒"), Same},
        TUntouchedCase{"Interval250", [](auto& i) { i.Interval = 250; }, Interval(2, "0.2 秒"),
                       [](auto& i) { i.Interval = 200; }},
        TUntouchedCase{"Interval150", [](auto& i) { i.Interval = 150; }, Interval(1, "0.1 秒"),
                       Same},
        TUntouchedCase{"Interval20000", [](auto& i) { i.Interval = 20000; }, Interval(100, "10 秒"),
                       [](auto& i) { i.Interval = 10000; }},
        TUntouchedCase{"GraphType5", [](auto& i) { i.GraphType = 5; }, GraphShown(1),
                       [](auto& i) { i.GraphType = 1; }},
        TUntouchedCase{"GraphTypeMinus3", [](auto& i) { i.GraphType = -3; }, GraphShown(-1),
                       [](auto& i) { i.GraphType = -1; }},
        // Shown in the unit that fits, stored as they were, to the byte.
        TUntouchedCase{"FullScaleKeptAsStored",
                       [](auto& i) {
                         // The boxes round to three decimals: 1'000'060 bytes are 8.00048 Mbit/s,
                         // shown as 8, and 200 bytes are 0.0016 Mbit/s, shown as 0.002. Storing
                         // what is shown would turn them into 1'000'000 and 250, so an untouched
                         // box must not write back.
                         i.MaxTransfer_Total = 12'500'000;
                         i.MaxTransfer_In = 1'000'060;
                         i.MaxTransfer_Out = 200;
                       },
                       SpinsShow({100, "Mbps"}, {8, "Mbps"}, {0.002, "Mbps"}), Same},
        // Past 32 bits of bytes is no longer past the range: 25 Gbit/s stays whole.
        TUntouchedCase{"FullScalePast32Bits", [](auto& i) { i.MaxTransfer_Total = 3'125'000'000; },
                       SpinsShow({25, "Gbps"}, {8, "Mbps"}, {10, "Mbps"}), Same},
        TUntouchedCase{"FullScaleAboveTheRange",
                       [](auto& i) { i.MaxTransfer_Total = 12'500'000'126; },
                       SpinsShow({100, "Gbps"}, {8, "Mbps"}, {10, "Mbps"}),
                       [](auto& i) { i.MaxTransfer_Total = 12'500'000'000; }},
        TUntouchedCase{"FullScaleInBytes",
                       [](auto& i) {
                         // In bytes the figure is the stored value scaled by thousands without the
                         // factor 8: 3'125'000'000 reads 3.125 GB/s, where bits would read 25
                         // Gbps.
                         i.UnitBps = false;
                         i.MaxTransfer_Total = 3'125'000'000;
                       },
                       SpinsShow({3.125, "GB/s"}, {1, "MB/s"}, {1.25, "MB/s"}), Same},
        TUntouchedCase{
            "UnitBytes", [](auto& i) { i.UnitBps = false; },
            [](TZDOptionWindow& w) { EXPECT_EQ(w.RadioGroup_Unit_Items->checkedId(), 1); }, Same},
        TUntouchedCase{"SkinNamedInOtherCase", [](auto& i) { i.SkinDirectory = "DEFAULT"; },
                       [](TZDOptionWindow& w) {
                         // The match ignores case, and OK then stores the folder's own spelling in
                         // place of the one in the settings.
                         EXPECT_EQ(Str(w.FolderListBox()->currentItem()->text()), "default");
                       },
                       [](auto& i) { i.SkinDirectory = "default"; }},
        TUntouchedCase{"AdapterBeyondTheList", [](auto& i) { i.Adapter = 3; },
                       [](TZDOptionWindow& w) {
                         // Two interfaces plus the entries for all physical interfaces and the
                         // router make four. Adapter counts library indexes, of which only 0 and 1
                         // exist, so 3 selects nothing even though the combo has an entry 3.
                         EXPECT_EQ(w.ComboBox_Adapter->count(), 4);
                         EXPECT_EQ(w.ComboBox_Adapter->currentIndex(), -1);
                       },
                       Same}),
    [](const testing::TestParamInfo<TUntouchedCase>& p) { return std::string(p.param.name); });

TEST_F(OptionWindowTest, TrackbarsWriteTheirValues) {
  TOptionInformation info = Settings();
  // An untouched 150 would come back as 150, as the Interval150 row shows. Here the slider moves,
  // so the result is position 1 x 100 = 100.
  info.Interval = 150;
  const TOptionInformation result = Run(info, [](TZDOptionWindow& w) {
    w.TrackBar_Alpha->setValue(128);
    EXPECT_EQ(Str(w.Label_CurrentAlpha->text()), "50 %");
    w.TrackBar_Interval->setValue(15);
    EXPECT_EQ(Str(w.Label_CurrentInterval->text()), "1.5 秒");
    // Moved away and back: the handler has rewritten the untouched 150.
    w.TrackBar_Interval->setValue(1);
    EXPECT_EQ(Str(w.Label_CurrentInterval->text()), "0.1 秒");
    w.RadioGroup_GraphType_Items->button(1)->click();
    // Row 1 is "Blue" in the sorted list.
    w.FolderListBox()->setCurrentRow(1);
    w.Button_OK->click();
  });
  EXPECT_EQ(result.Alpha, 128);
  EXPECT_EQ(result.Interval, 100);
  EXPECT_EQ(result.GraphType, 1);
  EXPECT_EQ(result.SkinDirectory, "Blue");
}

// Edits several settings through the widgets and then leaves without OK, in both ways a user can.
// The handlers write to the working copy at once, so an unchanged result means that this copy was
// dropped.
TEST_F(OptionWindowTest, CancelAndCloseBoxReturnAllTenUnchanged) {
  struct Case {
    const char* name;
    const char* skin;  // "missing" leaves the list without a selection
    std::function<void(TZDOptionWindow&)> close;
  };
  const Case cases[] = {
      {"cancel", "default", [](TZDOptionWindow& w) { w.Button_Cancel->click(); }},
      {"close box", "default", [](TZDOptionWindow& w) { w.close(); }},
      {"cancel without skin", "missing", [](TZDOptionWindow& w) { w.Button_Cancel->click(); }},
      {"close box without skin", "missing", [](TZDOptionWindow& w) { w.close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    TOptionInformation info = Settings();
    info.SkinDirectory = c.skin;
    // 250 would become 200 and 1'000'060 is shown rounded, so a record rebuilt from the widgets
    // would differ from the one passed in.
    info.Interval = 250;
    info.MaxTransfer_In = 1'000'060;
    const TOptionInformation result = Run(info, [&](TZDOptionWindow& w) {
      w.TrackBar_Alpha->setValue(10);
      w.RadioGroup_GraphType_Items->button(1)->click();
      w.RadioGroup_Unit_Items->button(1)->click();
      w.ComboBox_Adapter->setCurrentIndex(3);
      // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user.
      // The test emits it so that the dialog treats the entry as picked.
      emit w.ComboBox_Adapter->activated(3);
      w.FolderListBox()->setCurrentRow(0);
      // The line above has just selected a row, so the selection is cleared again to reach the
      // close without a skin.
      if (std::string(c.skin) == "missing") w.FolderListBox()->SelectFolder("");
      c.close(w);
    });
    EXPECT_EQ(result, info);
    // The skin check runs on every way of closing, so even Cancel prompts once when nothing is
    // selected.
    EXPECT_EQ(boxes_.size(), std::string(c.skin) == "missing" ? 1u : 0u);
  }
}

// The prompt does not hold the dialog open: the other edits are taken, and the skin name stays the
// one passed in because no folder can replace it.
TEST_F(OptionWindowTest, OkWithoutSkinAsksForOneAndStillCloses) {
  TOptionInformation info = Settings();
  info.SkinDirectory = "Green";
  const TOptionInformation result = Run(info, [](TZDOptionWindow& w) {
    EXPECT_EQ(w.FolderListBox()->SelectedIndex(), -1);
    w.TrackBar_Alpha->setValue(50);
    w.RadioGroup_GraphType_Items->button(1)->click();
    w.Button_OK->click();
  });
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(Str(boxes_[0].title), "Zindrel - オプション");
  EXPECT_EQ(Str(boxes_[0].text), "スキンを選んでください");
  EXPECT_EQ(boxes_[0].kind, ZDMessageBox::TKind::Plain);  // no icon
  EXPECT_EQ(result.SkinDirectory, "Green");
  EXPECT_EQ(result.Alpha, 50);
  EXPECT_EQ(result.GraphType, 1);
}

TEST_F(OptionWindowTest, MissingSkinRootLeavesTheListEmpty) {
  // SetUp has already built the folder, so it is removed here, before the dialog lists it.
  fs::remove_all(exeDir_ / "skin");
  const TOptionInformation result = Run(Settings(), [](TZDOptionWindow& w) {
    EXPECT_EQ(w.FolderListBox()->count(), 0);
    w.Button_OK->click();
  });
  EXPECT_EQ(boxes_.size(), 1u);
  // Without a selection the stored "default" is kept, not blanked.
  EXPECT_EQ(result, Settings());
}

// A plain QDialog closes on Escape and presses its default button on Enter. This one must stay
// open for all three keys, so visibility is checked after each, and only the click on Cancel ends
// it.
TEST_F(OptionWindowTest, EnterAndEscapePressNoButton) {
  Run(Settings(), [](TZDOptionWindow& w) {
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(&w, static_cast<Qt::Key>(key));
      EXPECT_TRUE(w.isVisible()) << key;
    }
    w.Button_Cancel->click();
  });
}

TEST_F(OptionWindowTest, OpeningReadsTheListAfreshAndSelectsTheAdapter) {
  // Drops what was logged so far, so that the log starts with the dialog's first call.
  IfmeterFake_ClearCalls();
  TOptionInformation info = Settings();
  info.Adapter = 1;
  std::string log;
  Run(info, [&](TZDOptionWindow& w) {
    // Copied inside the callback, before closing or any further step can add calls.
    log = CallLog();
    EXPECT_EQ(Str(w.ComboBox_Adapter->itemText(0)), "eth0");
    EXPECT_EQ(Str(w.ComboBox_Adapter->itemText(3)), "wlan0");
    // All physical interfaces come right after the default route's.
    EXPECT_EQ(Str(w.ComboBox_Adapter->itemText(1)), "すべての物理インターフェース");
    EXPECT_EQ(Str(w.ComboBox_Adapter->itemText(2)), "ルーター（インターネット）");
    // Library index 1 is combo entry 3, because two entries that are not interfaces follow the
    // first one.
    EXPECT_EQ(w.ComboBox_Adapter->currentIndex(), 3);
    EXPECT_EQ(Str(w.Label_MaxSpeed_Value->text()), "54 Mbps");
    EXPECT_EQ(Str(w.Label_MTU_Value->text()), "1492");
    EXPECT_EQ(Str(w.Label_MAC_Value->text()), "02:00:00:AB:CD:EF");
    w.Button_Cancel->click();
  });
  // rfind with position 0 tests for a prefix. The library is restarted and updated before
  // counting, then each interface is selected, updated and named in turn. The last SetIndex(1)
  // restores the stored adapter, because the naming loop leaves the selection on whichever
  // interface came last.
  EXPECT_EQ(
      log.rfind("Finalize, Initialize, Update, Num, SetIndex(0), Update, GetName, SetIndex(1), "
                "Update, GetName, SetIndex(1), ",
                0),
      0u)
      << log;
  // The details are read after the selection, with no update in between.
  EXPECT_EQ(log.find("Update", log.rfind("SetIndex")), std::string::npos) << log;
}

TEST_F(OptionWindowTest, AdapterBeyondTheListSelectsNoInterface) {
  TOptionInformation info = Settings();
  info.Adapter = 3;
  IfmeterFake_ClearCalls();
  std::string log;
  const TOptionInformation result = Run(info, [&](TZDOptionWindow& w) {
    log = CallLog();
    w.Button_Cancel->click();
  });
  // After the names are read the library is set to no interface, so the loop's last one does not
  // pass for the chosen one. The stored 3 still comes back, and the setting can apply again if
  // that interface returns.
  EXPECT_NE(log.find("GetName, SetIndex(-1)"), std::string::npos) << log;
  EXPECT_EQ(result.Adapter, 3);
}

// The entries for all physical interfaces and the router are left out as well when the library
// lists none.
TEST_F(OptionWindowTest, NoInterfacesLeavesTheComboEmpty) {
  IfmeterFake_Reset();
  TOptionInformation info = Settings();
  info.Adapter = 0;
  const TOptionInformation result = Run(info, [](TZDOptionWindow& w) {
    EXPECT_EQ(w.ComboBox_Adapter->count(), 0);
    EXPECT_EQ(w.ComboBox_Adapter->currentIndex(), -1);
    w.Button_OK->click();
  });
  EXPECT_EQ(result.Adapter, 0);
}

TEST_F(OptionWindowTest, ChoosingAnAdapterProposesItsSpeedForAllThree) {
  // Takes library index 2. At 999 bit/s it is just under the lowest full scale and has no hardware
  // address.
  IfmeterFake_AddInterface("slow0", nullptr, 999, 576);
  struct Case {
    int index;
    const char* speed;
    TScaleShown shown;
    int32_t bytes;
  };
  // The speed label cuts its digits instead of rounding: 999 bit/s reads 0.99 Kbps. The proposed
  // scale is the speed divided by 8, as in 54'000'000 / 8 = 6'750'000, but not less than 1 Kbit/s,
  // which is 1000 / 8 = 125 bytes.
  const Case cases[] = {
      {0, "100 Mbps", {100, "Mbps"}, 12'500'000},
      {1, "54 Mbps", {54, "Mbps"}, 6'750'000},
      // Below 1 Kbps: the lowest full scale.
      {2, "0.99 Kbps", {0.001, "Mbps"}, 125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    TOptionInformation info = Settings();
    info.Adapter = 3;  // none selected at open, so every pick is a change
    const TOptionInformation result = Run(info, [&](TZDOptionWindow& w) {
      // The combo's entry of library index c.index: all physical sits at 1,
      // the router at 2.
      const int entry = c.index == 0 ? 0 : c.index + 2;
      w.ComboBox_Adapter->setCurrentIndex(entry);
      // Cleared after opening, so the log begins with the calls caused by the pick.
      IfmeterFake_ClearCalls();
      emit w.ComboBox_Adapter->activated(entry);
      // The library has to receive its own index, not the combo's: entry 3 must become
      // SetIndex(1).
      EXPECT_EQ(CallLog().rfind("SetIndex(" + std::to_string(c.index) + ")", 0), 0u);
      EXPECT_EQ(Str(w.Label_MaxSpeed_Value->text()), c.speed);
      SpinsShow(c.shown, c.shown, c.shown)(w);
      w.Button_OK->click();
    });
    EXPECT_EQ(result.Adapter, c.index);
    EXPECT_EQ(result.MaxTransfer_Total, c.bytes);
    EXPECT_EQ(result.MaxTransfer_In, c.bytes);
    EXPECT_EQ(result.MaxTransfer_Out, c.bytes);
  }
}

// The link speed reads in the unit the meter is set to, as it changes.
TEST_F(OptionWindowTest, TheLinkSpeedFollowsTheUnit) {
  Run(Settings(), [&](TZDOptionWindow& w) {
    EXPECT_EQ(Str(w.Label_MaxSpeed_Value->text()), "100 Mbps");
    w.RadioGroup_Unit_Items->button(1)->click();
    // 100 Mbit/s / 8 = 12.5 MB/s. No adapter is picked again; the dialog reformats the speed it
    // already shows.
    EXPECT_EQ(Str(w.Label_MaxSpeed_Value->text()), "12.5 MB/s");
    w.RadioGroup_Unit_Items->button(0)->click();
    EXPECT_EQ(Str(w.Label_MaxSpeed_Value->text()), "100 Mbps");
    w.Button_Cancel->click();
  });
}

TEST_F(OptionWindowTest, RefreshThenOkKeepsTheAdapter) {
  std::string log;
  const TOptionInformation result = Run(Settings(), [&](TZDOptionWindow& w) {
    // Added while the dialog is open, so it appears only after the refresh.
    IfmeterFake_AddInterface("usb0", nullptr, 10'000'000, 1400);
    IfmeterFake_ClearCalls();
    w.Button_Update->click();
    log = CallLog();
    // Three interfaces plus the two special entries.
    EXPECT_EQ(w.ComboBox_Adapter->count(), 5);
    EXPECT_EQ(w.ComboBox_Adapter->currentIndex(), -1);
    // The labels still describe the interface shown before.
    EXPECT_EQ(Str(w.Label_MaxSpeed_Value->text()), "100 Mbps");
    EXPECT_EQ(Str(w.Label_MAC_Value->text()), "0A:1B:2C:3D:4E:5F");
    w.Button_OK->click();
  });
  // The whole log is compared, not just its start: after the last GetName no SetIndex follows, so
  // a refresh rereads the list without choosing an interface. That leaves the stored adapter alone
  // when OK is pressed.
  EXPECT_EQ(log,
            "Finalize, Initialize, Update, Num, SetIndex(0), Update, GetName, SetIndex(1), Update, "
            "GetName, SetIndex(2), Update, GetName");
  EXPECT_EQ(result, Settings());
}

// An edited box stores its figure in the unit shown as bytes per second,
// 1 Kbps to 100 Gbit/s, without wrapping.
TEST_F(OptionWindowTest, SpinEditsStoreBytesOfTheUnitShownWithoutWrapping) {
  TOptionInformation info = Settings();
  info.MaxTransfer_In = 3'125'000'000;  // 25 Gbit/s: shown in Gbps
  const TOptionInformation result = Run(info, [](TZDOptionWindow& w) {
    w.SpinEdit_MaxTransfer_Total->setValue(10'000);  // Mbps
    w.SpinEdit_MaxTransfer_In->setValue(2.5);        // Gbps
    // Read while the dialog is still open, because each edit reaches the working copy at once and
    // not at OK. 10'000 Mbit/s / 8 is 1'250'000'000 bytes, and 2.5 Gbit/s / 8 is 312'500'000.
    EXPECT_EQ(OptionInformation.MaxTransfer_Total, 1'250'000'000);
    EXPECT_EQ(OptionInformation.MaxTransfer_In, 312'500'000);
    // Typing far past the range never leaves a wrapped value behind.
    QDoubleSpinBox* out = w.SpinEdit_MaxTransfer_Out;
    out->setFocus();
    // Selects the old figure so that the typed digits replace it and are not added to it.
    out->selectAll();
    QTest::keyClicks(out, "99999999999");
    // Only the range is checked, since the value kept depends on which keystrokes the box accepts.
    // The limits are 1 Kbit/s / 8 = 125 and 100 Gbit/s / 8 = 12'500'000'000.
    EXPECT_GE(OptionInformation.MaxTransfer_Out, 125);
    EXPECT_LE(OptionInformation.MaxTransfer_Out, 12'500'000'000);
    // The box is still in Mbps after the typing: 0.007 Mbit/s is 7000 bit/s, or 875 bytes. A unit
    // that changed during editing would give another result.
    out->setValue(0.007);
    w.Button_OK->click();
  });
  EXPECT_EQ(result.MaxTransfer_Total, 1'250'000'000);
  EXPECT_EQ(result.MaxTransfer_In, 312'500'000);
  EXPECT_EQ(result.MaxTransfer_Out, 875);
}

// Bits or bytes: the same stored bytes, in the other unit.
TEST_F(OptionWindowTest, TheFullScalesFollowTheUnit) {
  const TOptionInformation result = Run(Settings(), [](TZDOptionWindow& w) {
    SpinsShow({100, "Mbps"}, {8, "Mbps"}, {10, "Mbps"})(w);
    w.RadioGroup_Unit_Items->button(1)->click();
    SpinsShow({12.5, "MB/s"}, {1, "MB/s"}, {1.25, "MB/s"})(w);
    w.Button_OK->click();
  });
  TOptionInformation expected = Settings();
  // Only the flag may differ. Refilling the boxes in the new unit must not count as an edit of the
  // full scales.
  expected.UnitBps = false;
  EXPECT_EQ(result, expected);
}

TEST_F(OptionWindowTest, UnitRadioGroupSetsTheFlag) {
  TOptionInformation info = Settings();
  info.UnitBps = false;
  const TOptionInformation result = Run(info, [](TZDOptionWindow& w) {
    EXPECT_EQ(w.RadioGroup_Unit_Items->checkedId(), 1);
    // Button 0 stands for bits and button 1 for bytes.
    w.RadioGroup_Unit_Items->button(0)->click();
    w.Button_OK->click();
  });
  EXPECT_TRUE(result.UnitBps);
}

TEST_F(OptionWindowTest, SecondCallRaisesTheOpenDialog) {
  EXPECT_FALSE(RaiseOpenOptionWindow());
  TOptionInformation info = Settings();
  Run(info, [&](TZDOptionWindow& w) {
    // Makes the working copy differ from both records, so that a second call overwriting it would
    // show: 10 is neither the baseline's 200 nor the 99 below.
    w.TrackBar_Alpha->setValue(10);
    EXPECT_TRUE(RaiseOpenOptionWindow());
    TOptionInformation second = Settings();
    second.Alpha = 99;
    const TOptionInformation passed = second;
    // Called from inside the first dialog's event loop. It has to return at once; a second modal
    // loop would block here, and this callback could not reach its Cancel.
    ExecuteOptionWindow(second, exeDir_.string(), nullptr);
    EXPECT_EQ(second, passed);               // refused, left as it came
    EXPECT_EQ(OptionInformation.Alpha, 10);  // the working copy is untouched
    EXPECT_EQ(OpenOptionWindow(), &w);
    w.Button_Cancel->click();
  });
  EXPECT_FALSE(RaiseOpenOptionWindow());
}

// The "automatic" boxes: checked for a stored 0, and what OK hands back.
TEST_F(OptionWindowTest, AutomaticFullScaleRoundTrips) {
  TOptionInformation info = Settings();
  info.MaxTransfer_Total = 0;
  info.MaxTransfer_In = -5;  // from the file: automatic too
  info.MaxTransfer_Out = 1'250'000;
  const TOptionInformation untouched = Run(info, [](TZDOptionWindow& w) {
    EXPECT_TRUE(w.CheckBox_MaxTransfer_TotalAuto->isChecked());
    EXPECT_FALSE(w.SpinEdit_MaxTransfer_Total->isEnabled());
    EXPECT_TRUE(w.CheckBox_MaxTransfer_InAuto->isChecked());
    EXPECT_FALSE(w.CheckBox_MaxTransfer_OutAuto->isChecked());
    EXPECT_TRUE(w.SpinEdit_MaxTransfer_Out->isEnabled());
    EXPECT_EQ(Str(w.CheckBox_MaxTransfer_OutAuto->text()), "自動");
    w.Button_OK->click();
  });
  EXPECT_EQ(untouched.MaxTransfer_Total, 0);
  // Any value of zero or less counts as automatic and is stored as plain 0, so -5 does not survive
  // OK.
  EXPECT_EQ(untouched.MaxTransfer_In, 0);
  EXPECT_EQ(untouched.MaxTransfer_Out, 1'250'000);

  // Automatic to manual and back.
  const TOptionInformation changed = Run(info, [](TZDOptionWindow& w) {
    w.CheckBox_MaxTransfer_TotalAuto->click();
    EXPECT_TRUE(w.SpinEdit_MaxTransfer_Total->isEnabled());
    w.SpinEdit_MaxTransfer_Total->setValue(8);  // Mbps
    // Disabling a box stops the user but not setValue() from code. The edit handler therefore has
    // to leave the stored 0 alone while Auto is checked; otherwise the 20 below would be saved.
    w.CheckBox_MaxTransfer_OutAuto->click();
    w.SpinEdit_MaxTransfer_Out->setValue(20);  // disabled: ignored
    w.Button_OK->click();
  });
  // 8 Mbit/s / 8 = 1'000'000 bytes.
  EXPECT_EQ(changed.MaxTransfer_Total, 1'000'000);
  EXPECT_EQ(changed.MaxTransfer_In, 0);
  EXPECT_EQ(changed.MaxTransfer_Out, 0);

  // Cancel hands nothing back.
  EXPECT_EQ(Run(info,
                [](TZDOptionWindow& w) {
                  w.CheckBox_MaxTransfer_InAuto->click();
                  w.Button_Cancel->click();
                }),
            info);
}

// While a value is automatic its box shows the scale in use, not the spin
// edit's lowest; unchecking Auto keeps that scale instead of dropping to
// 1 Kbps, which would peg the meter.
TEST_F(OptionWindowTest, AutomaticBoxesShowTheScaleInUseAndUncheckingStartsFromIt) {
  TOptionInformation info = Settings();
  info.MaxTransfer_Total = info.MaxTransfer_In = info.MaxTransfer_Out = 0;
  // The AutoScale fields carry the scales in use into the dialog, in bytes per second like the
  // stored ones: 6'250'000 x 8 = 50 Mbit/s.
  info.AutoScale_Total = 6'250'000;     // 50 Mbit/s
  info.AutoScale_In = 2'500'000;        // 20 Mbit/s
  info.AutoScale_Out = 12'500'000'000;  // 100 Gbit/s, past the 32 bits of bytes
  const TOptionInformation result = Run(info, [](TZDOptionWindow& w) {
    SpinsShow({50, "Mbps"}, {20, "Mbps"}, {100, "Gbps"})(w);
    w.CheckBox_MaxTransfer_InAuto->click();
    EXPECT_TRUE(w.SpinEdit_MaxTransfer_In->isEnabled());
    EXPECT_DOUBLE_EQ(w.SpinEdit_MaxTransfer_In->value(), 20);
    w.CheckBox_MaxTransfer_OutAuto->click();
    // Edited while manual, then automatic again: the scale in use shows again.
    w.SpinEdit_MaxTransfer_Total->setValue(7);
    // The 7 set just before went to a box that was still automatic. This click makes it manual,
    // the next 7 is taken as an edit, and the second click returns to automatic, where the box
    // must drop that 7 for 50.
    w.CheckBox_MaxTransfer_TotalAuto->click();
    w.SpinEdit_MaxTransfer_Total->setValue(7);
    w.CheckBox_MaxTransfer_TotalAuto->click();
    EXPECT_DOUBLE_EQ(w.SpinEdit_MaxTransfer_Total->value(), 50);
    w.Button_OK->click();
  });
  EXPECT_EQ(result.MaxTransfer_Total, 0);
  // Unchecking stores the automatic scale itself as the manual value, even with no further edit.
  // The outgoing one is past 32 bits, so it has to stay a 64-bit value all the way.
  EXPECT_EQ(result.MaxTransfer_In, 2'500'000);
  EXPECT_EQ(result.MaxTransfer_Out, 12'500'000'000);
}

TEST_F(OptionWindowTest, ChoosingAnInterfaceOfUnknownSpeedProposesAutomatic) {
  // A speed of 0 means unknown. The interface takes library index 2, which is combo entry 4.
  IfmeterFake_AddInterface("tun0", nullptr, 0, 1400);
  const TOptionInformation result = Run(Settings(), [](TZDOptionWindow& w) {
    w.ComboBox_Adapter->setCurrentIndex(4);
    emit w.ComboBox_Adapter->activated(4);
    EXPECT_TRUE(w.CheckBox_MaxTransfer_TotalAuto->isChecked());
    EXPECT_TRUE(w.CheckBox_MaxTransfer_InAuto->isChecked());
    EXPECT_TRUE(w.CheckBox_MaxTransfer_OutAuto->isChecked());
    // Back to one with a speed: manual again, at its speed.
    w.ComboBox_Adapter->setCurrentIndex(3);
    emit w.ComboBox_Adapter->activated(3);
    // Choosing an adapter sets the automatic boxes each time in both directions, so a check left
    // by tun0 does not stick to wlan0.
    EXPECT_FALSE(w.CheckBox_MaxTransfer_InAuto->isChecked());
    w.ComboBox_Adapter->setCurrentIndex(4);
    emit w.ComboBox_Adapter->activated(4);
    w.Button_OK->click();
  });
  EXPECT_EQ(result.Adapter, 2);
  EXPECT_EQ(result.AdapterName, "tun0");
  EXPECT_EQ(result.MaxTransfer_Total, 0);
  EXPECT_EQ(result.MaxTransfer_In, 0);
  EXPECT_EQ(result.MaxTransfer_Out, 0);

  const TOptionInformation known = Run(Settings(), [](TZDOptionWindow& w) {
    w.ComboBox_Adapter->setCurrentIndex(3);
    emit w.ComboBox_Adapter->activated(3);
    w.Button_OK->click();
  });
  // 54'000 Kbit/s at 125 bytes per Kbit is 6'750'000.
  EXPECT_EQ(known.MaxTransfer_In, 54'000 * 125);
  EXPECT_EQ(known.AdapterName, "wlan0");
}

// An interface chosen by name opens selected wherever it is listed; the
// first entry stands for the default route's interface and keeps no name.
TEST_F(OptionWindowTest, InterfaceChosenByNameOpensSelectedByName) {
  TOptionInformation info = Settings();
  info.Adapter = 0;  // a stale index: the name decides
  info.AdapterName = "wlan0";
  const TOptionInformation result = Run(info, [](TZDOptionWindow& w) {
    EXPECT_EQ(w.ComboBox_Adapter->currentIndex(), 3);
    EXPECT_EQ(Str(w.Label_MTU_Value->text()), "1492");
    w.Button_OK->click();
  });
  // Opening by name does not correct the stale index: the record comes back with Adapter 0, since
  // only a pick by the user rewrites the choice.
  EXPECT_EQ(result, info);

  // A missing interface leaves the combo without a selection instead of falling back to the first
  // entry.
  info.AdapterName = "usb0";  // not there
  const TOptionInformation absent = Run(info, [](TZDOptionWindow& w) {
    EXPECT_EQ(w.ComboBox_Adapter->currentIndex(), -1);
    w.ComboBox_Adapter->setCurrentIndex(0);
    emit w.ComboBox_Adapter->activated(0);
    w.Button_OK->click();
  });
  EXPECT_EQ(absent.Adapter, 0);
  // Picking the first entry clears the stored name, so the choice follows the default route and is
  // not tied to eth0.
  EXPECT_EQ(absent.AdapterName, "");
}

}  // namespace

namespace {

// Puts each entry's check mark into its text, so that one comparison covers order, wording and
// state.
std::vector<std::string> ListTexts(QListWidget* list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->count(); ++i)
    texts.push_back(Str(list->item(i)->text()) +
                    (list->item(i)->checkState() == Qt::Checked ? " [x]" : " [ ]"));
  return texts;
}

TEST_F(OptionWindowTest, AllPhysicalChosenShowsItsMembersAndAutomaticScales) {
  TOptionInformation info = Settings();
  // The dialog takes the members of the check list from this field; the default settings leave it
  // to each test.
  info.PhysicalAdapters = {"eth0", "wlan0"};
  const TOptionInformation result = Run(info, [](TZDOptionWindow& w) {
    EXPECT_EQ(w.Stack_AdapterDetails->currentWidget(), w.Panel_AdapterDetails);
    w.ComboBox_Adapter->setCurrentIndex(1);
    // Entry 1 is no library interface: LibraryIndex gives -1 for it, and the choice is kept by a
    // reserved name.
    emit w.ComboBox_Adapter->activated(1);
    EXPECT_EQ(w.Stack_AdapterDetails->currentWidget(), w.Panel_Physical);
    EXPECT_EQ(ListTexts(w.CheckListBox_Physical),
              (std::vector<std::string>{"eth0 [x]", "wlan0 [x]"}));
    // No one link speed: all three follow the traffic.
    EXPECT_TRUE(w.CheckBox_MaxTransfer_TotalAuto->isChecked());
    EXPECT_TRUE(w.CheckBox_MaxTransfer_InAuto->isChecked());
    EXPECT_TRUE(w.CheckBox_MaxTransfer_OutAuto->isChecked());
    w.Button_OK->click();
  });
  EXPECT_EQ(result.AdapterName, ":physical");
  EXPECT_EQ(result.Adapter, 0);  // older readers follow the default route
  EXPECT_EQ(result.MaxTransfer_Total, 0);
  EXPECT_EQ(result.MaxTransfer_In, 0);
  EXPECT_EQ(result.MaxTransfer_Out, 0);
  // Both members stayed checked, so there is nobody to exclude.
  EXPECT_TRUE(result.ExcludedAdapters.empty());

  // And back to one interface: its details, its name.
  TOptionInformation back = result;
  // The stored record is fed back in, which shows that the reserved name alone reopens the right
  // entry, as Adapter is 0 here.
  const TOptionInformation one = Run(back, [](TZDOptionWindow& w) {
    EXPECT_EQ(w.ComboBox_Adapter->currentIndex(), 1);
    w.ComboBox_Adapter->setCurrentIndex(3);
    emit w.ComboBox_Adapter->activated(3);
    EXPECT_EQ(w.Stack_AdapterDetails->currentWidget(), w.Panel_AdapterDetails);
    w.Button_OK->click();
  });
  EXPECT_EQ(one.AdapterName, "wlan0");
  // Back to the library's index: combo entry 3 is interface 1.
  EXPECT_EQ(one.Adapter, 1);
}

// The router sits right after all physical interfaces, is stored by its
// reserved name, scales automatically and says how the meter reads it.
TEST_F(OptionWindowTest, RouterChosenIsStoredByNameAndSaysHowItIsRead) {
  const TOptionInformation result = Run(Settings(), [](TZDOptionWindow& w) {
    w.ComboBox_Adapter->setCurrentIndex(2);
    emit w.ComboBox_Adapter->activated(2);
    EXPECT_EQ(w.Stack_AdapterDetails->currentWidget(), w.Panel_AdapterDetails);
    // No RouterDescription was passed in, so the speed label says that an answer is still awaited.
    // The router shares the panel of a single interface and has no link speed, hence the automatic
    // scales.
    EXPECT_EQ(Str(w.Label_MaxSpeed_Value->text()), "応答待ち");
    EXPECT_TRUE(w.CheckBox_MaxTransfer_TotalAuto->isChecked());
    EXPECT_TRUE(w.CheckBox_MaxTransfer_InAuto->isChecked());
    EXPECT_TRUE(w.CheckBox_MaxTransfer_OutAuto->isChecked());
    w.Button_OK->click();
  });
  EXPECT_EQ(result.AdapterName, ":router");
  EXPECT_EQ(result.Adapter, 0);
  EXPECT_EQ(result.MaxTransfer_In, 0);

  TOptionInformation again = result;
  // The description is shown word for word in place of the speed, and like the rest of an
  // untouched record it is handed back as it came.
  again.RouterDescription = "SNMP 192.168.1.1, eth0.2 (default route)";
  const TOptionInformation kept = Run(again, [](TZDOptionWindow& w) {
    EXPECT_EQ(w.ComboBox_Adapter->currentIndex(), 2);
    EXPECT_EQ(Str(w.Label_MaxSpeed_Value->text()), "SNMP 192.168.1.1, eth0.2 (default route)");
    w.Button_OK->click();
  });
  EXPECT_EQ(kept, again);
}

// Unchecked is excluded, by name; an excluded interface that is not there
// now is listed too and stays excluded unless the user checks it.
TEST_F(OptionWindowTest, ExclusionsAreEditedByNameAndAbsentOnesKept) {
  TOptionInformation info = Settings();
  info.AdapterName = ":physical";
  info.PhysicalAdapters = {"eth0", "wlan0"};
  // wlan0 is among the physical adapters and usb1 is not, which gives one exclusion of each kind.
  info.ExcludedAdapters = {"wlan0", "usb1"};
  const TOptionInformation untouched = Run(info, [](TZDOptionWindow& w) {
    EXPECT_EQ(w.Stack_AdapterDetails->currentWidget(), w.Panel_Physical);
    // Present members come first, then the absent exclusion with a note behind its name. The note
    // belongs to the text only; the stored name has to stay "usb1".
    EXPECT_EQ(ListTexts(w.CheckListBox_Physical),
              (std::vector<std::string>{"eth0 [x]", "wlan0 [ ]", "usb1 (見つかりません) [ ]"}));
    w.Button_OK->click();
  });
  EXPECT_EQ(untouched, info);

  const TOptionInformation edited = Run(info, [](TZDOptionWindow& w) {
    w.CheckListBox_Physical->item(0)->setCheckState(Qt::Unchecked);
    w.CheckListBox_Physical->item(2)->setCheckState(Qt::Checked);
    w.Button_OK->click();
  });
  // Unchecking eth0 adds it and checking usb1 drops it, while the untouched wlan0 stays. eth0
  // comes first although it was excluded last, so the result is not simply appended to.
  EXPECT_EQ(edited.ExcludedAdapters, (std::vector<std::string>{"eth0", "wlan0"}));
  EXPECT_EQ(edited.AdapterName, ":physical");

  const TOptionInformation cancelled = Run(info, [](TZDOptionWindow& w) {
    w.CheckListBox_Physical->item(1)->setCheckState(Qt::Checked);
    w.Button_Cancel->click();
  });
  // The list is edited in the working copy like the other settings, so Cancel drops the change.
  EXPECT_EQ(cancelled.ExcludedAdapters, info.ExcludedAdapters);
}

// A value a newer version wrote: shown as the default route, and handed
// back as it was unless the user picks another entry.
TEST_F(OptionWindowTest, ANewerVersionsChoiceOpensAsTheDefaultRouteAndIsKept) {
  TOptionInformation info = Settings();
  // A name with a leading colon that this dialog does not know is treated differently from a
  // missing interface such as "usb0", which selects nothing.
  info.AdapterName = ":bond-of-the-future";
  const TOptionInformation result = Run(info, [](TZDOptionWindow& w) {
    EXPECT_EQ(w.ComboBox_Adapter->currentIndex(), 0);
    // 1500 is the MTU of eth0, the first interface, so the details match the entry shown.
    EXPECT_EQ(Str(w.Label_MTU_Value->text()), "1500");
    w.Button_OK->click();
  });
  EXPECT_EQ(result, info);
}

}  // namespace
