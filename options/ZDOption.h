// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <string>

#include "core/OptionRules.h"
#include "netwatch/StatsLibrary.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;
class QDoubleSpinBox;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QWidget;
class TFolderListBox;

// The dialog's one working copy of the settings; its handlers edit it in place.
extern TOptionInformation OptionInformation;

// Runs the options dialog modally on a copy of info; info takes the edited
// values only when the dialog is closed with its OK button. Skin folders are
// listed from exeDir + "/" + info.SkinRoot. While a dialog is already open,
// a second call raises that one and returns with info unchanged.
void ExecuteOptionWindow(TOptionInformation& info, const std::string& exeDir,
                         QWidget* parent = nullptr);

// Brings an open options dialog to the front; false when none is open.
bool RaiseOpenOptionWindow();

// The options dialog now open, or nullptr.
class TZDOptionWindow;
TZDOptionWindow* OpenOptionWindow();

class TZDOptionWindow : public QDialog {
  Q_OBJECT

 public:
  // Builds the dialog from OptionInformation (FormCreate).
  explicit TZDOptionWindow(const std::string& exeDir, QWidget* owner = nullptr);

  QPushButton* Button_Cancel;
  QPushButton* Button_OK;
  QTabWidget* PageControl;
  QWidget* TabSheet;
  QWidget* TabSheet_Adapter;
  QGroupBox* GroupBox_Alpha;
  QLabel* Label_CurrentAlpha;
  QLabel* Label_AlphaMin;
  QLabel* Label_AlphaMax;
  QSlider* TrackBar_Alpha;
  QGroupBox* GroupBox_Interval;
  QLabel* Label_CurrentInterval;
  QLabel* Label_IntervalMin;
  QLabel* Label_IntervalMax;
  QSlider* TrackBar_Interval;
  QGroupBox* RadioGroup_GraphType;
  QButtonGroup* RadioGroup_GraphType_Items;
  QLabel* Label_Zoom;
  QComboBox* ComboBox_Zoom;  // 100 % to 400 %: zoom 1 to 4
  QGroupBox* GroupBox_SkinFolder;
  // The library's interfaces, with "all physical interfaces" right after
  // the first (the default route's); see LibraryIndex.
  QComboBox* ComboBox_Adapter;
  // The one interface's details, or for all physical interfaces the check
  // list of its members (unchecked: excluded), in the same place.
  QStackedWidget* Stack_AdapterDetails;
  QWidget* Panel_AdapterDetails;
  QWidget* Panel_Physical;
  QLabel* Label_Physical;
  QListWidget* CheckListBox_Physical;
  QLabel* Label_MaxSpeed;
  QLabel* Label_MaxSpeed_Value;
  QLabel* Label_MTU;
  QLabel* Label_MTU_Value;
  QLabel* Label_MAC;
  QLabel* Label_MAC_Value;
  QLabel* Label_MaxTransfer_Total;
  QDoubleSpinBox* SpinEdit_MaxTransfer_Total;
  QLabel* Label_MaxTransfer_Total_Unit;
  QLabel* Label_MaxTransfer_In;
  QDoubleSpinBox* SpinEdit_MaxTransfer_In;
  QLabel* Label_MaxTransfer_In_Unit;
  QLabel* Label_MaxTransfer_Out;
  QDoubleSpinBox* SpinEdit_MaxTransfer_Out;
  QLabel* Label_MaxTransfer_Out_Unit;
  // "Automatic" beside each full-scale value: checked stores 0, a scale
  // that follows the traffic.
  QCheckBox* CheckBox_MaxTransfer_TotalAuto;
  QCheckBox* CheckBox_MaxTransfer_InAuto;
  QCheckBox* CheckBox_MaxTransfer_OutAuto;
  QLabel* Label_Notes;
  QGroupBox* RadioGroup_Unit;
  QButtonGroup* RadioGroup_Unit_Items;
  QPushButton* Button_Update;

  TFolderListBox* FolderListBox() const { return FFolderListBox; }

  void FormCreate();
  void FormClose();
  void TrackBar_AlphaChange();
  void TrackBar_IntervalChange();
  void Button_CancelClick();
  void Button_OKClick();
  void Button_UpdateClick();
  void ComboBox_AdapterChange();
  void SpinEdit_MaxTransfer_TotalChange();
  void SpinEdit_MaxTransfer_InChange();
  void SpinEdit_MaxTransfer_OutChange();
  void CheckBox_MaxTransfer_TotalAutoClick();
  void CheckBox_MaxTransfer_InAutoClick();
  void CheckBox_MaxTransfer_OutAutoClick();
  void RadioGroup_UnitClick();
  void ComboBox_ZoomChange();
  void CheckListBox_PhysicalClick(QListWidgetItem* item);

  // The combo's entry of "all physical interfaces" (-1 while none is listed).
  int AllPhysicalEntry() const { return FAllPhysicalEntry; }
  // The router's entry, right after all physical interfaces; -1: none.
  int RouterEntry() const { return FAllPhysicalEntry >= 0 ? FAllPhysicalEntry + 1 : -1; }
  // The library's index of a combo entry: -1 for none and for all physical.
  int LibraryIndex(int entry) const;

  // Every close (OK, Cancel, close box) goes through FormClose first.
  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildBasicPage();
  void BuildAdapterPage();
  void InitAlpha();
  void InitInterval();
  void InitGraphType();
  void InitZoom();
  void InitSkinFolder();
  void InitAdapterPage();
  void ShowAdapterDetails(int libraryIndex, const StatsLibrary::TInterfaceReading& shown);
  void ShowRouterDetails();
  void ShowChoice();
  void FillPhysical();
  int ComboEntry(int libraryIndex) const;
  void ShowAlpha();
  void ShowSpeed();
  QDoubleSpinBox* ScaleBox(int row) const;  // 0 total, 1 in, 2 out
  int64_t& MaxTransfer(int row);
  void ShowScale(int row, int64_t bytes);
  void ScaleEdited(int row);
  void ApplyAutomatic(int row, bool automatic, int64_t autoScale);
  void ShowInterval();

  std::string FExeDir;
  TFolderListBox* FFolderListBox = nullptr;
  bool FClosing = false;
  int FAllPhysicalEntry = -1;
  int64_t FShownSpeed = 0;                // the link speed shown, bit/s
  OptionRules::TScaleUnit FScaleUnit[3];  // the unit each full-scale box shows
};
