// SPDX-License-Identifier: MIT
#include "options/ZDOption.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/NameText.h"
#include "core/Settings.h"
#include "links/Links.h"
#include "options/FolderListBox.h"
#include "ui/MessageBox.h"

// The options dialog edits one shared working copy of the settings, not the caller's.
// ExecuteOptionWindow copies the caller's settings in, runs the dialog modally and copies them
// back when it was accepted. The constructor builds both pages, connects the handlers and then
// fills the widgets from the working copy, so filling can itself run handlers that write to it.
// Most edits reach the working copy at once; the graph type and the skin are read when the dialog
// closes. Full scales are stored in bytes, with 0 for automatic, and each spin edit shows them in
// a unit remembered per row.
TOptionInformation OptionInformation;

namespace {

// At most one dialog works on OptionInformation at a time.
QPointer<TZDOptionWindow> OpenWindow;

QString Text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

// An interface's name as shown; the kernel's bytes travel as item data.
QString NameShown(const std::string& name) {
  return QString::fromStdString(PrintableName(name));
}

// Reads back the bytes stored with a list entry. An entry without data, such as the two special
// ones in the adapter list, gives an empty string.
std::string NameBytes(const QVariant& data) {
  return data.toByteArray().toStdString();
}

void UseDialogFont(QWidget* widget) {
  const QString family = QStringLiteral("ＭＳ Ｐゴシック");
  QFont::insertSubstitutions(family, {QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"),
                                      QStringLiteral("Noto Sans CJK JP")});
  QFont font(family);
  font.setPixelSize(12);
  widget->setFont(font);
}

QLabel* NewLabel(const QString& text, QWidget* parent, Qt::Alignment align, int minWidth) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(align | Qt::AlignVCenter);
  label->setMinimumWidth(minWidth);
  return label;
}

QSlider* NewTrackBar(int min, int max, int position, QWidget* parent) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  // The range comes first: a new slider spans 0 to 99 and would cut a higher position.
  bar->setRange(min, max);
  bar->setValue(position);
  bar->setTickPosition(QSlider::NoTicks);
  bar->setMinimumWidth(265);
  return bar;
}

QDoubleSpinBox* NewSpinEdit(QWidget* parent) {
  auto* spin = new QDoubleSpinBox(parent);
  // Decimals come first because setRange rounds its limits to the current number of decimals. With
  // Qt's default of two, the minimum 0.001 would become 0, and 0 is the stored mark for an
  // automatic scale. ShowScale later replaces the maximum with that of the unit it picks.
  spin->setDecimals(OptionRules::kScaleDecimals);
  spin->setRange(0.001, OptionRules::ScaleMaximum({}));
  spin->setSingleStep(1);
  spin->setMinimumWidth(100);
  return spin;
}

// A titled group of two radio buttons side by side, ids 0 and 1.
QGroupBox* NewRadioGroup(const QString& title, const QString& first, const QString& second,
                         QWidget* parent, QButtonGroup** items) {
  auto* box = new QGroupBox(title, parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(8, 2, 8, 2);
  *items = new QButtonGroup(box);
  // The ids are set by hand because Qt would otherwise hand out negative ones. They serve as
  // indexes: FormClose stores checkedId() as the graph type, and the unit handler turns it into
  // the unit. With no button checked, checkedId() is -1.
  int id = 0;
  for (const QString& text : {first, second}) {
    auto* button = new QRadioButton(text, box);
    (*items)->addButton(button, id++);
    row->addWidget(button, 1);
  }
  return box;
}

// Adds a slash only where one is needed: "/opt/app" and "skins" give "/opt/app/skins", while "/"
// and "skins" give "/skins". An empty dir leaves name as it is, hence relative.
std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

// Null when no dialog exists: the QPointer clears itself when the window is destroyed, whoever
// destroys it.
TZDOptionWindow* OpenOptionWindow() {
  return OpenWindow.data();
}

// Returns true when a dialog was there to bring forward. ExecuteOptionWindow relies on this to
// turn a second request into a raise instead of a second dialog.
bool RaiseOpenOptionWindow() {
  TZDOptionWindow* window = OpenWindow.data();
  if (!window) return false;
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

// Blocks in the dialog's own event loop until it closes. info changes only on acceptance; a call
// made while a dialog is open raises that one and returns at once with info untouched.
void ExecuteOptionWindow(TOptionInformation& info, const std::string& exeDir, QWidget* parent) {
  if (RaiseOpenOptionWindow()) return;
  // Must come before the constructor, which fills its widgets from this copy. It also discards
  // whatever a cancelled dialog left behind.
  OptionInformation = info;
  QPointer<TZDOptionWindow> window = new TZDOptionWindow(exeDir, parent);
  // Released on every way out; the owner may also have destroyed it meanwhile.
  struct TRelease {
    QPointer<TZDOptionWindow>& window;
    ~TRelease() { delete window.data(); }
  } release{window};
  OpenWindow = window;
  // If the owner destroys the dialog while exec runs, exec returns Rejected, so info keeps its
  // values and the release below deletes a null pointer, which does nothing.
  if (window->exec() == QDialog::Accepted) info = OptionInformation;
}

TZDOptionWindow::TZDOptionWindow(const std::string& exeDir, QWidget* owner)
    : QDialog(owner), FExeDir(exeDir) {
  setObjectName(QStringLiteral("ZDOptionWindow"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // Set before any child is built: the two list boxes get fixed heights computed from their font
  // metrics, which would not follow a later font change.
  UseDialogFont(this);

  PageControl = new QTabWidget(this);
  TabSheet = new QWidget;
  TabSheet_Adapter = new QWidget;
  // The pages are created without a parent and get one here. This comes before the pages are built
  // so that their widgets inherit the dialog's font while being measured.
  PageControl->addTab(TabSheet, tr("基本"));
  PageControl->addTab(TabSheet_Adapter, tr("ネットワークアダプタ"));
  PageControl->setMinimumSize(289, 329);
  BuildBasicPage();
  BuildAdapterPage();

  Button_Cancel = new QPushButton(tr("キャンセル(&C)"), this);
  Button_OK = new QPushButton(tr("更新(&A)"), this);
  for (QPushButton* button : {Button_Cancel, Button_OK}) {
    // Neither is the default or cancel button: Enter presses neither.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setMinimumSize(137, 25);
  }

  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(8, 8, 8, 6);
  frame->setSpacing(7);
  frame->addWidget(PageControl);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button_Cancel);
  buttons->addStretch();
  buttons->addWidget(Button_OK);
  frame->addLayout(buttons);
  // The layout keeps the dialog at its size hint, so the user cannot resize it.
  frame->setSizeConstraint(QLayout::SetFixedSize);
  move(371, 171);

  connect(Button_Cancel, &QPushButton::clicked, this, &TZDOptionWindow::Button_CancelClick);
  connect(Button_OK, &QPushButton::clicked, this, &TZDOptionWindow::Button_OKClick);
  connect(Button_Update, &QPushButton::clicked, this, &TZDOptionWindow::Button_UpdateClick);
  // Value handlers run only when a value actually changes, from code too.
  connect(TrackBar_Alpha, &QSlider::valueChanged, this, &TZDOptionWindow::TrackBar_AlphaChange);
  connect(TrackBar_Interval, &QSlider::valueChanged, this,
          &TZDOptionWindow::TrackBar_IntervalChange);
  connect(SpinEdit_MaxTransfer_Total, &QDoubleSpinBox::valueChanged, this,
          &TZDOptionWindow::SpinEdit_MaxTransfer_TotalChange);
  connect(SpinEdit_MaxTransfer_In, &QDoubleSpinBox::valueChanged, this,
          &TZDOptionWindow::SpinEdit_MaxTransfer_InChange);
  connect(SpinEdit_MaxTransfer_Out, &QDoubleSpinBox::valueChanged, this,
          &TZDOptionWindow::SpinEdit_MaxTransfer_OutChange);
  connect(CheckBox_MaxTransfer_TotalAuto, &QCheckBox::toggled, this,
          &TZDOptionWindow::CheckBox_MaxTransfer_TotalAutoClick);
  connect(CheckBox_MaxTransfer_InAuto, &QCheckBox::toggled, this,
          &TZDOptionWindow::CheckBox_MaxTransfer_InAutoClick);
  connect(CheckBox_MaxTransfer_OutAuto, &QCheckBox::toggled, this,
          &TZDOptionWindow::CheckBox_MaxTransfer_OutAutoClick);
  // Only the user's pick: selecting an entry from code runs no handler.
  connect(ComboBox_Adapter, &QComboBox::activated, this, &TZDOptionWindow::ComboBox_AdapterChange);
  connect(RadioGroup_Unit_Items, &QButtonGroup::idClicked, this,
          &TZDOptionWindow::RadioGroup_UnitClick);
  connect(ComboBox_Zoom, &QComboBox::activated, this, &TZDOptionWindow::ComboBox_ZoomChange);
  connect(CheckListBox_Physical, &QListWidget::itemChanged, this,
          &TZDOptionWindow::CheckListBox_PhysicalClick);

  // Comes last because it needs the finished widgets and the connected handlers. For a stored
  // scale of 0, for example, checking the automatic box relies on the toggled signal to disable
  // the spin edit.
  FormCreate();
}

void TZDOptionWindow::BuildBasicPage() {
  auto* page = new QVBoxLayout(TabSheet);
  page->setContentsMargins(4, 4, 4, 4);
  page->setSpacing(7);

  // Builds one titled slider group, appends it to the page and hands the new widgets back through
  // the reference parameters, which are the dialog's own fields. The label for the current value
  // stays empty until ShowAlpha or ShowInterval fills it.
  auto trackGroup = [&](const QString& title, QLabel*& current, QLabel*& min, QLabel*& max,
                        QSlider*& bar, const QString& minText, const QString& maxText, int barMin,
                        int barMax, int barPos) {
    auto* box = new QGroupBox(title, TabSheet);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(8, 0, 8, 2);
    grid->setVerticalSpacing(0);
    current = NewLabel(QString(), box, Qt::AlignRight, 89);
    bar = NewTrackBar(barMin, barMax, barPos, box);
    min = NewLabel(minText, box, Qt::AlignLeft, 25);
    max = NewLabel(maxText, box, Qt::AlignRight, 33);
    grid->addWidget(current, 0, 1, Qt::AlignRight);
    grid->addWidget(bar, 1, 0, 1, 2);
    grid->addWidget(min, 2, 0, Qt::AlignLeft);
    grid->addWidget(max, 2, 1, Qt::AlignRight);
    page->addWidget(box);
    return box;
  };
  GroupBox_Alpha =
      trackGroup(tr("透明度"), Label_CurrentAlpha, Label_AlphaMin, Label_AlphaMax, TrackBar_Alpha,
                 tr("0%"), tr("100%"), OptionRules::kAlphaMin, OptionRules::kAlphaMax, 0);
  GroupBox_Interval =
      trackGroup(tr("更新間隔"), Label_CurrentInterval, Label_IntervalMin, Label_IntervalMax,
                 TrackBar_Interval, tr("100ms"), tr("10,000ms"), OptionRules::kIntervalPosMin,
                 OptionRules::kIntervalPosMax, OptionRules::kIntervalPosMin);

  RadioGroup_GraphType = NewRadioGroup(tr("グラフの種類"), tr("ノーマル"), tr("炎"), TabSheet,
                                       &RadioGroup_GraphType_Items);
  RadioGroup_GraphType_Items->button(0)->setChecked(true);
  page->addWidget(RadioGroup_GraphType);

  Label_Zoom = new QLabel(tr("拡大 :"), TabSheet);
  ComboBox_Zoom = new QComboBox(TabSheet);
  // Entry i stands for zoom i + 1. InitZoom and ComboBox_ZoomChange count on this order, and the
  // upper limit of 4 in InitZoom has to match the number of entries.
  ComboBox_Zoom->addItems({tr("100 %"), tr("200 %"), tr("300 %"), tr("400 %")});
  Label_Zoom->setBuddy(ComboBox_Zoom);
  auto* zoomRow = new QHBoxLayout;
  zoomRow->setContentsMargins(8, 0, 0, 0);
  zoomRow->addWidget(Label_Zoom);
  zoomRow->addWidget(ComboBox_Zoom);
  zoomRow->addStretch();
  page->addLayout(zoomRow);

  // The group stays empty here; FormCreate adds the folder list and its layout.
  GroupBox_SkinFolder = new QGroupBox(tr("スキンのフォルダ"), TabSheet);
  page->addWidget(GroupBox_SkinFolder);
  page->addStretch();
}

void TZDOptionWindow::BuildAdapterPage() {
  QWidget* p = TabSheet_Adapter;
  auto* page = new QVBoxLayout(p);
  page->setContentsMargins(8, 8, 8, 8);
  page->setSpacing(4);

  ComboBox_Adapter = new QComboBox(p);
  ComboBox_Adapter->setMinimumWidth(265);
  page->addWidget(ComboBox_Adapter);

  // One interface's details and the members of all physical interfaces
  // take turns in one place, so the page keeps its size.
  Stack_AdapterDetails = new QStackedWidget(p);
  Panel_AdapterDetails = new QWidget(Stack_AdapterDetails);
  QWidget* d = Panel_AdapterDetails;
  auto* details = new QGridLayout(d);
  details->setContentsMargins(0, 0, 0, 0);
  details->setVerticalSpacing(4);
  details->setColumnStretch(1, 1);
  Label_MaxSpeed = NewLabel(tr("リンク速度 :"), d, Qt::AlignRight, 89);
  Label_MaxSpeed_Value = NewLabel(QString(), d, Qt::AlignLeft, 161);
  Label_MTU = NewLabel(tr("最大転送単位 (MTU) :"), d, Qt::AlignRight, 89);
  Label_MTU_Value = NewLabel(QString(), d, Qt::AlignLeft, 161);
  Label_MAC = NewLabel(tr("MAC アドレス :"), d, Qt::AlignRight, 89);
  Label_MAC_Value = NewLabel(QString(), d, Qt::AlignLeft, 153);
  int row = 0;
  for (auto [label, value] :
       {std::pair{Label_MaxSpeed, Label_MaxSpeed_Value}, std::pair{Label_MTU, Label_MTU_Value},
        std::pair{Label_MAC, Label_MAC_Value}}) {
    details->addWidget(label, row, 0);
    details->addWidget(value, row++, 1);
  }
  // row is now one past the last detail. Giving that empty row the stretch keeps the details at
  // the top when the stack is taller than they are.
  details->setRowStretch(row, 1);

  Panel_Physical = new QWidget(Stack_AdapterDetails);
  auto* physical = new QVBoxLayout(Panel_Physical);
  physical->setContentsMargins(0, 0, 0, 0);
  physical->setSpacing(2);
  Label_Physical = new QLabel(tr("合計するインターフェース(&M):"), Panel_Physical);
  CheckListBox_Physical = new QListWidget(Panel_Physical);
  Label_Physical->setBuddy(CheckListBox_Physical);
  // Four rows show; more scroll.
  CheckListBox_Physical->setFixedHeight(4 * (CheckListBox_Physical->fontMetrics().height() + 4) +
                                        2 * CheckListBox_Physical->frameWidth());
  physical->addWidget(Label_Physical);
  physical->addWidget(CheckListBox_Physical);
  Stack_AdapterDetails->addWidget(Panel_AdapterDetails);
  Stack_AdapterDetails->addWidget(Panel_Physical);
  page->addWidget(Stack_AdapterDetails);

  auto* limits = new QGridLayout;
  limits->setVerticalSpacing(3);
  limits->setColumnStretch(4, 1);
  // Adds one full-scale row and hands its widgets back through the references. It captures row by
  // reference and advances it, so each call lands on the next grid line.
  auto limitRow = [&](const QString& text, QLabel*& label, QDoubleSpinBox*& spin, QLabel*& unit,
                      QCheckBox*& automatic) {
    label = NewLabel(text, p, Qt::AlignRight, 89);
    spin = NewSpinEdit(p);
    unit = NewLabel(QStringLiteral("Mbps"), p, Qt::AlignLeft, 32);
    automatic = new QCheckBox(tr("自動"), p);
    automatic->setToolTip(tr("表示中の最大の速度に合わせて基準を自動で決めます"));
    limits->addWidget(label, row, 0);
    limits->addWidget(spin, row, 1);
    limits->addWidget(unit, row, 2);
    limits->addWidget(automatic, row++, 3);
  };
  row = 0;
  limitRow(tr("基準 (合計) :"), Label_MaxTransfer_Total, SpinEdit_MaxTransfer_Total,
           Label_MaxTransfer_Total_Unit, CheckBox_MaxTransfer_TotalAuto);
  limitRow(tr("基準 (受信) :"), Label_MaxTransfer_In, SpinEdit_MaxTransfer_In,
           Label_MaxTransfer_In_Unit, CheckBox_MaxTransfer_InAuto);
  limitRow(tr("基準 (送信) :"), Label_MaxTransfer_Out, SpinEdit_MaxTransfer_Out,
           Label_MaxTransfer_Out_Unit, CheckBox_MaxTransfer_OutAuto);
  page->addSpacing(10);
  page->addLayout(limits);

  Label_Notes = new QLabel(tr("* 上の数値をグラフ、および％表示の基準にします"), p);
  Label_Notes->setWordWrap(true);
  page->addWidget(Label_Notes);

  RadioGroup_Unit =
      NewRadioGroup(tr("単位 (1B/s = 8bps)"), tr("bps"), tr("B/s"), p, &RadioGroup_Unit_Items);
  page->addWidget(RadioGroup_Unit);

  Button_Update = new QPushButton(tr("最新の情報に更新"), p);
  Button_Update->setAutoDefault(false);
  Button_Update->setMinimumSize(123, 25);
  auto* updateRow = new QHBoxLayout;
  updateRow->addStretch();
  updateRow->addWidget(Button_Update);
  updateRow->addSpacing(6);
  page->addLayout(updateRow);
  page->addStretch();
}

void TZDOptionWindow::FormCreate() {
  setWindowTitle(tr("Zindrel - オプション"));
  FFolderListBox = new TFolderListBox(GroupBox_SkinFolder);
  // Six rows as designed (89 px at the default font); it scrolls for more.
  FFolderListBox->setMinimumWidth(265);
  // At least 89 pixels, more for a larger font. With a font height of 12 and a frame of 1, six
  // rows need 74 and the result is 89; with a height of 20 they need 122, which wins.
  FFolderListBox->setFixedHeight(
      std::max(89, 6 * FFolderListBox->fontMetrics().height() + 2 * FFolderListBox->frameWidth()));
  auto* box = new QVBoxLayout(GroupBox_SkinFolder);
  box->setContentsMargins(8, 2, 8, 8);
  box->addWidget(FFolderListBox);
  InitAlpha();
  InitInterval();
  InitGraphType();
  InitZoom();
  InitSkinFolder();
  InitAdapterPage();
  PageControl->setCurrentIndex(0);
}

void TZDOptionWindow::InitAlpha() {
  TrackBar_Alpha->setValue(OptionInformation.Alpha);
  // Called directly because setValue emits nothing when the bar already stands at the stored
  // value, and the label would then stay empty.
  ShowAlpha();
}

void TZDOptionWindow::InitInterval() {
  // When this moves the bar, its handler replaces the stored interval with the one that
  // PositionToInterval gives for the new position.
  TrackBar_Interval->setValue(OptionRules::IntervalToPosition(OptionInformation.Interval));
  ShowInterval();
}

void TZDOptionWindow::InitGraphType() {
  // A negative index means that no button fits the stored type. The group is then left with none
  // checked, and unless the user picks one, FormClose stores -1.
  const int index = OptionRules::ClampGraphType(OptionInformation.GraphType);
  if (index >= 0) {
    RadioGroup_GraphType_Items->button(index)->setChecked(true);
    return;
  }
  // An exclusive group cannot be emptied by unchecking its checked button.
  RadioGroup_GraphType_Items->setExclusive(false);
  for (QAbstractButton* button : RadioGroup_GraphType_Items->buttons()) button->setChecked(false);
  RadioGroup_GraphType_Items->setExclusive(true);
}

void TZDOptionWindow::InitZoom() {
  // Out-of-range values show the nearest entry: 0 shows 100 % and 7 shows 400 %. The stored value
  // itself stays as it was until the user picks an entry.
  ComboBox_Zoom->setCurrentIndex(std::clamp(OptionInformation.Zoom, 1, 4) - 1);
}

void TZDOptionWindow::ComboBox_ZoomChange() {
  OptionInformation.Zoom = ComboBox_Zoom->currentIndex() + 1;
}

void TZDOptionWindow::InitSkinFolder() {
  // The directory comes first because SelectFolder searches the list that SetDirectory fills. A
  // skin folder that no longer exists leaves nothing selected, and closing the dialog then asks
  // for one.
  FFolderListBox->SetDirectory(JoinPath(FExeDir, OptionInformation.SkinRoot));
  FFolderListBox->SelectFolder(OptionInformation.SkinDirectory);
}

// The default route's interface, all physical interfaces, the router, then
// the rest of the library's list.
int TZDOptionWindow::LibraryIndex(int entry) const {
  // The two special entries belong to no interface and give -1, as does an empty selection. With
  // interfaces eth0, wlan0 and lo, the entries are eth0, all physical, router, wlan0, lo: entry 0
  // gives 0, entry 3 gives 1 and entry 4 gives 2.
  if (entry < 0 || entry == FAllPhysicalEntry || entry == RouterEntry()) return -1;
  return FAllPhysicalEntry >= 0 && entry > FAllPhysicalEntry ? entry - 2 : entry;
}

// The reverse of LibraryIndex. The count less the two special entries is the number of interfaces,
// so with three of them index 1 gives entry 3, index 2 gives entry 4, and index 3 gives -1.
int TZDOptionWindow::ComboEntry(int libraryIndex) const {
  if (FAllPhysicalEntry < 0) return -1;  // nothing listed
  if (libraryIndex < 0 || libraryIndex >= ComboBox_Adapter->count() - 2) return -1;
  return libraryIndex >= FAllPhysicalEntry ? libraryIndex + 2 : libraryIndex;
}

void TZDOptionWindow::InitAdapterPage() {
  // Fills the adapter list first; the searches below, ComboEntry and RouterEntry all depend on it.
  Button_UpdateClick();
  const std::string& name = OptionInformation.AdapterName;
  int entry = -1;
  if (IsAllPhysical(name)) {
    entry = FAllPhysicalEntry;
  } else if (IsRouter(name)) {
    entry = RouterEntry();
  } else if (IsReservedAdapterName(name)) {
    // A newer version's choice: the meter follows the default route.
    entry = ComboEntry(0);
  } else if (name.empty()) {
    // Without a name the stored index counts, and one beyond the list selects nothing.
    entry = ComboEntry(OptionInformation.Adapter);
  } else {
    // An interface chosen by name is found by name, wherever it is listed now.
    for (int i = 0; i < ComboBox_Adapter->count(); ++i)
      if (LibraryIndex(i) >= 0 && NameBytes(ComboBox_Adapter->itemData(i)) == name) entry = i;
  }
  // Selecting from code does not run ComboBox_AdapterChange. An interface that is not listed now
  // therefore just shows as no selection, while its stored name and index stay in the working
  // copy.
  ComboBox_Adapter->setCurrentIndex(entry);
  // 0 (or below, from the file) is automatic. The boxes first: an automatic
  // value's spin edit then shows the scale in use and changes nothing.
  CheckBox_MaxTransfer_TotalAuto->setChecked(OptionInformation.MaxTransfer_Total <= 0);
  // The three boxes start unchecked, so setChecked(false) emits nothing and a stored manual scale
  // survives. setChecked(true) runs ApplyAutomatic, which stores 0, also in place of a negative
  // value, and disables the spin edit.
  CheckBox_MaxTransfer_InAuto->setChecked(OptionInformation.MaxTransfer_In <= 0);
  CheckBox_MaxTransfer_OutAuto->setChecked(OptionInformation.MaxTransfer_Out <= 0);
  // Shown as stored, and kept so unless edited; past 100 Gbit/s the meter
  // reads kMaxFullScale, and so it is stored.
  for (int row = 0; row < 3; ++row) {
    // A reference into the working copy, so the cap on the next line is stored as well as shown.
    int64_t& value = MaxTransfer(row);
    if (value > kMaxFullScale) value = kMaxFullScale;
    if (value > 0) ShowScale(row, value);
  }
  const int shownIndex = LibraryIndex(ComboBox_Adapter->currentIndex());
  // The test for 0 or more keeps an empty selection from being compared with the router's entry.
  if (entry >= 0 && entry == RouterEntry())
    ShowRouterDetails();
  else
    ShowAdapterDetails(shownIndex, StatsLibrary::Describe(shownIndex));
  FillPhysical();
  ShowChoice();
  RadioGroup_Unit_Items->button(OptionRules::UnitIndex(OptionInformation.UnitBps))
      ->setChecked(true);
  // setChecked does not emit idClicked, so the handler is called by hand to bring the speed and
  // the three scales into the stored unit.
  RadioGroup_UnitClick();
}

void TZDOptionWindow::ShowAlpha() {
  Label_CurrentAlpha->setText(tr("%1 %").arg(OptionRules::AlphaPercent(TrackBar_Alpha->value())));
}

void TZDOptionWindow::ShowInterval() {
  const std::string separator = QLocale().decimalPoint().toStdString();
  Label_CurrentInterval->setText(tr("%1 秒").arg(Text(OptionRules::IntervalSeconds(
      OptionRules::PositionToInterval(TrackBar_Interval->value()), separator))));
}

void TZDOptionWindow::ShowAdapterDetails(int libraryIndex,
                                         const StatsLibrary::TInterfaceReading& shown) {
  const int64_t speed = shown.Speed;
  // A Wi-Fi link has no fixed speed; the rate it negotiated now is shown
  // as such (and scales nothing).
  const int64_t wifi = speed > 0 ? 0 : StatsLibrary::WifiBitrate(libraryIndex);
  // Kept so that RadioGroup_UnitClick can rewrite the label in the other unit. For a Wi-Fi rate or
  // an unknown speed it is 0 or below, and a change of unit leaves those texts alone.
  FShownSpeed = speed;
  if (speed > 0) {
    ShowSpeed();
  } else if (wifi > 0) {
    const std::string separator = QLocale().decimalPoint().toStdString();
    Label_MaxSpeed_Value->setText(
        tr("%1（Wi-Fi、ネゴシエート値）").arg(Text(OptionRules::WifiRateLabel(wifi, separator))));
  } else {
    Label_MaxSpeed_Value->setText(tr("不明"));
  }
  Label_MTU_Value->setText(Text(OptionRules::MtuLabel(shown.Mtu)));
  Label_MAC_Value->setText(Text(OptionRules::MacLabel(shown.Address.data())));
}

// What the meter found of the router: how it is asked and its WAN port.
void TZDOptionWindow::ShowRouterDetails() {
  Label_MaxSpeed_Value->setText(OptionInformation.RouterDescription.empty()
                                    ? tr("応答待ち")
                                    : Text(OptionInformation.RouterDescription));
  Label_MTU_Value->setText(QStringLiteral("-"));
  Label_MAC_Value->setText(QStringLiteral("-"));
}

void TZDOptionWindow::ShowChoice() {
  // With nothing listed, FAllPhysicalEntry and the current index are both -1. Without the first
  // test they would match, and an empty list would show the panel of physical interfaces.
  const bool all = FAllPhysicalEntry >= 0 && ComboBox_Adapter->currentIndex() == FAllPhysicalEntry;
  Stack_AdapterDetails->setCurrentWidget(all ? Panel_Physical : Panel_AdapterDetails);
}

// The physical interfaces there are, checked unless excluded, then the
// excluded ones that are not there now: they stay excluded when they return.
void TZDOptionWindow::FillPhysical() {
  // Each item belongs to the list from its creation, so setting its data or check would emit
  // itemChanged. The handler would then rebuild ExcludedAdapters from a half-filled list, while
  // the loops below still read that vector through a reference.
  const QSignalBlocker quiet(CheckListBox_Physical);
  CheckListBox_Physical->clear();
  const std::vector<std::string>& excluded = OptionInformation.ExcludedAdapters;
  const std::vector<std::string>& present = OptionInformation.PhysicalAdapters;
  const auto contains = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  const auto add = [&](const std::string& name, bool there) {
    auto* item = new QListWidgetItem(
        there ? NameShown(name) : tr("%1 (見つかりません)").arg(NameShown(name)),
        CheckListBox_Physical);
    // The handler reads the name from here, not from the visible text, which may be altered for
    // display or carry the note that the interface was not found.
    item->setData(Qt::UserRole, QByteArray::fromStdString(name));
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(contains(excluded, name) ? Qt::Unchecked : Qt::Checked);
  };
  // With eth0 and wlan0 present and wlan0 and usb0 excluded, the rows are eth0 checked, wlan0
  // unchecked, then usb0 unchecked and marked as not found.
  for (const std::string& name : present) add(name, true);
  for (const std::string& name : excluded)
    if (!contains(present, name)) add(name, false);
}

// Rebuilds the whole exclusion list from the check marks. Ticking an absent interface drops it
// from the exclusions, but its row stays until the list is filled again.
void TZDOptionWindow::CheckListBox_PhysicalClick(QListWidgetItem*) {
  std::vector<std::string> excluded;
  for (int i = 0; i < CheckListBox_Physical->count(); ++i) {
    const QListWidgetItem* item = CheckListBox_Physical->item(i);
    if (item->checkState() != Qt::Checked) excluded.push_back(NameBytes(item->data(Qt::UserRole)));
  }
  OptionInformation.ExcludedAdapters = std::move(excluded);
}

void TZDOptionWindow::TrackBar_AlphaChange() {
  // The cast keeps only eight bits, so the slider's range has to stay within 0 to 255.
  OptionInformation.Alpha = static_cast<uint8_t>(TrackBar_Alpha->value());
  ShowAlpha();
}

void TZDOptionWindow::TrackBar_IntervalChange() {
  OptionInformation.Interval = OptionRules::PositionToInterval(TrackBar_Interval->value());
  ShowInterval();
}

void TZDOptionWindow::Button_CancelClick() {
  done(QDialog::Rejected);
}

void TZDOptionWindow::Button_OKClick() {
  done(QDialog::Accepted);
}

// The list as the network stands now; the meter finds its own interface in
// it again (its selection sees that the list was rebuilt).
void TZDOptionWindow::Button_UpdateClick() {
  // Library indexes taken before this call may no longer fit. The chosen adapter in the working
  // copy is left alone, although the list ends up with nothing selected.
  const std::vector<std::string> names = StatsLibrary::ReloadAndUpdate();
  ComboBox_Adapter->clear();
  for (const std::string& name : names)
    ComboBox_Adapter->addItem(NameShown(name), QByteArray::fromStdString(name));
  // Right after the default route's interface; with no interface listed,
  // nothing is.
  FAllPhysicalEntry = ComboBox_Adapter->count() > 0 ? 1 : -1;
  if (FAllPhysicalEntry > 0) {
    // These two entries carry no item data. They push the second interface from entry 1 to entry
    // 3, a shift that LibraryIndex and ComboEntry account for.
    ComboBox_Adapter->insertItem(FAllPhysicalEntry, tr("すべての物理インターフェース"));
    ComboBox_Adapter->insertItem(RouterEntry(), tr("ルーター（インターネット）"));
  }
  // Filling an empty combo selects its first entry; the list starts unselected.
  ComboBox_Adapter->setCurrentIndex(-1);
  ShowChoice();
}

void TZDOptionWindow::ComboBox_AdapterChange() {
  ShowChoice();
  if (FAllPhysicalEntry >= 0 && ComboBox_Adapter->currentIndex() == FAllPhysicalEntry) {
    // Adapter 0 tells an older reader to follow the default route. There
    // is no one link speed: the full scales follow the traffic.
    OptionInformation.Adapter = 0;
    OptionInformation.AdapterName = kAllPhysicalName;
    // A box that was unchecked runs its handler, which stores 0 and disables the spin edit; one
    // already checked emits nothing.
    for (QCheckBox* box : {CheckBox_MaxTransfer_TotalAuto, CheckBox_MaxTransfer_InAuto,
                           CheckBox_MaxTransfer_OutAuto})
      box->setChecked(true);
    return;
  }
  if (FAllPhysicalEntry >= 0 && ComboBox_Adapter->currentIndex() == RouterEntry()) {
    // The router's line speed is not known here: automatic scales.
    OptionInformation.Adapter = 0;
    OptionInformation.AdapterName = kRouterName;
    ShowRouterDetails();
    for (QCheckBox* box : {CheckBox_MaxTransfer_TotalAuto, CheckBox_MaxTransfer_InAuto,
                           CheckBox_MaxTransfer_OutAuto})
      box->setChecked(true);
    return;
  }
  // Picking wlan0 at entry 3 stores index 1 and the name "wlan0"; picking the first entry stores
  // index 0 and an empty name.
  OptionInformation.Adapter = LibraryIndex(ComboBox_Adapter->currentIndex());
  // The first entry is whichever interface carries the default route: it
  // is followed as such. Any other is remembered by its name.
  OptionInformation.AdapterName =
      OptionInformation.Adapter > 0 ? NameBytes(ComboBox_Adapter->currentData()) : std::string();
  // Only this page looks at the interface under the cursor: the meter reads
  // its own by index regardless.
  const StatsLibrary::TInterfaceReading shown = StatsLibrary::Describe(OptionInformation.Adapter);
  ShowAdapterDetails(OptionInformation.Adapter, shown);
  const int64_t speed = shown.Speed;
  // An unknown speed (Wi-Fi, virtual links) proposes the automatic scale,
  // whose box then shows the scale in use.
  for (QCheckBox* box :
       {CheckBox_MaxTransfer_TotalAuto, CheckBox_MaxTransfer_InAuto, CheckBox_MaxTransfer_OutAuto})
    box->setChecked(speed <= 0);
  if (speed > 0) {
    // Link speed is in bits and scales are in bytes: 1,000,000,000 bit/s gives 125,000,000. The
    // lower bound matters because a speed below 8 would divide to 0, which means automatic.
    const int64_t bytes = std::clamp<int64_t>(speed / 8, OptionRules::kBytesPerKbps, kMaxFullScale);
    for (int row = 0; row < 3; ++row) {
      ShowScale(row, bytes);
      // Unchecking a box above has already stored a value converted from its spin edit. This
      // replaces it with the exact bytes, free of the rounding to the box's decimals.
      MaxTransfer(row) = bytes;
    }
  }
}

QDoubleSpinBox* TZDOptionWindow::ScaleBox(int row) const {
  return row == 0   ? SpinEdit_MaxTransfer_Total
         : row == 1 ? SpinEdit_MaxTransfer_In
                    : SpinEdit_MaxTransfer_Out;
}

// Returns a reference, so callers can both read and assign the stored scale. Rows are 0 for total,
// 1 for in and 2 for out, in step with ScaleBox and FScaleUnit.
int64_t& TZDOptionWindow::MaxTransfer(int row) {
  return row == 0   ? OptionInformation.MaxTransfer_Total
         : row == 1 ? OptionInformation.MaxTransfer_In
                    : OptionInformation.MaxTransfer_Out;
}

// The box shows bytes in the unit that fits them and the meter's unit;
// nothing is stored from it until the user edits it.
void TZDOptionWindow::ShowScale(int row, int64_t bytes) {
  const OptionRules::TScaleUnit unit =
      OptionRules::FittingScaleUnit(bytes, OptionInformation.UnitBps);
  // The number in the box means nothing without its unit. ScaleToBytes later uses this one to read
  // the box, so it has to change together with the value shown.
  FScaleUnit[row] = unit;
  QDoubleSpinBox* spin = ScaleBox(row);
  // setRange may clamp the old number and setValue changes it; either would emit valueChanged, and
  // ScaleEdited would store the rounded or clamped value over the exact bytes.
  const QSignalBlocker quiet(spin);
  // The range is set before the value, or the new number could be cut at the maximum of the
  // previous unit.
  spin->setRange(0.001, OptionRules::ScaleMaximum(unit));
  spin->setValue(OptionRules::BytesToScale(bytes, unit));
  QLabel* label = row == 0   ? Label_MaxTransfer_Total_Unit
                  : row == 1 ? Label_MaxTransfer_In_Unit
                             : Label_MaxTransfer_Out_Unit;
  label->setText(QString::fromStdString(OptionRules::ScaleUnitText(unit)));
}

void TZDOptionWindow::ScaleEdited(int row) {
  const QCheckBox* automatic = row == 0   ? CheckBox_MaxTransfer_TotalAuto
                               : row == 1 ? CheckBox_MaxTransfer_InAuto
                                          : CheckBox_MaxTransfer_OutAuto;
  // An automatic row has to keep its stored 0, whatever number its box shows.
  if (automatic->isChecked()) return;
  MaxTransfer(row) = OptionRules::ScaleToBytes(ScaleBox(row)->value(), FScaleUnit[row]);
}

void TZDOptionWindow::SpinEdit_MaxTransfer_TotalChange() {
  ScaleEdited(0);
}

void TZDOptionWindow::SpinEdit_MaxTransfer_InChange() {
  ScaleEdited(1);
}

void TZDOptionWindow::SpinEdit_MaxTransfer_OutChange() {
  ScaleEdited(2);
}

// Automatic stores 0, and the disabled box shows the automatic scale in use
// (when known); manual takes what the box shows, so it starts from that
// scale, and offers it for editing.
void TZDOptionWindow::ApplyAutomatic(int row, bool automatic, int64_t autoScale) {
  // An unknown automatic scale, 0 or below, leaves the box with the number and unit it had.
  if (automatic && autoScale > 0) ShowScale(row, autoScale);
  MaxTransfer(row) =
      automatic ? 0 : OptionRules::ScaleToBytes(ScaleBox(row)->value(), FScaleUnit[row]);
  ScaleBox(row)->setEnabled(!automatic);
}

void TZDOptionWindow::CheckBox_MaxTransfer_TotalAutoClick() {
  ApplyAutomatic(0, CheckBox_MaxTransfer_TotalAuto->isChecked(), OptionInformation.AutoScale_Total);
}

void TZDOptionWindow::CheckBox_MaxTransfer_InAutoClick() {
  ApplyAutomatic(1, CheckBox_MaxTransfer_InAuto->isChecked(), OptionInformation.AutoScale_In);
}

void TZDOptionWindow::CheckBox_MaxTransfer_OutAutoClick() {
  ApplyAutomatic(2, CheckBox_MaxTransfer_OutAuto->isChecked(), OptionInformation.AutoScale_Out);
}

void TZDOptionWindow::RadioGroup_UnitClick() {
  // Set before anything is redrawn, because ShowSpeed and ShowScale both read the unit from the
  // working copy.
  OptionInformation.UnitBps = OptionRules::UnitBpsFromIndex(RadioGroup_Unit_Items->checkedId());
  if (FShownSpeed > 0) ShowSpeed();
  // The same bytes, in the other unit.
  for (int row = 0; row < 3; ++row) {
    // A manual scale is redrawn from its stored bytes, so switching units back and forth does not
    // wear it down by rounding. An automatic row stores 0, so its bytes are worked out from the
    // box with the old unit, before ShowScale replaces both.
    const int64_t stored = MaxTransfer(row);
    ShowScale(row, stored > 0 ? stored
                              : OptionRules::ScaleToBytes(ScaleBox(row)->value(), FScaleUnit[row]));
  }
}

// In the unit the meter is set to show.
void TZDOptionWindow::ShowSpeed() {
  Label_MaxSpeed_Value->setText(Text(OptionRules::SpeedLabel(
      FShownSpeed, OptionInformation.UnitBps, QLocale().decimalPoint().toStdString())));
}

// Collects the two choices that have no handler of their own. With no skin selected it shows a
// message and keeps the previous SkinDirectory; the dialog still closes afterwards.
void TZDOptionWindow::FormClose() {
  OptionInformation.GraphType = RadioGroup_GraphType_Items->checkedId();
  const int selected = FFolderListBox->SelectedIndex();
  if (selected < 0) {
    ZDMessageBox::Show(this, ZDMessageBox::TKind::Plain, windowTitle(),
                       tr("スキンを選んでください"));
  } else {
    OptionInformation.SkinDirectory = FFolderListBox->Folder(selected);
  }
}

// Both buttons and the title bar's close button end here, the latter through QDialog's reject.
// FormClose therefore runs on cancelling too, message included, but ExecuteOptionWindow then does
// not copy the result back.
void TZDOptionWindow::done(int result) {
  // FormClose's message box runs a nested loop; a close asked for meanwhile is dropped.
  if (FClosing) return;
  FClosing = true;
  FormClose();
  FClosing = false;
  QDialog::done(result);
}

void TZDOptionWindow::keyPressEvent(QKeyEvent* event) {
  // No button is the cancel button, so Esc closes nothing.
  if (event->key() == Qt::Key_Escape) {
    // The base class would reject the dialog on this key, so the event must not reach it.
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}
