// SPDX-License-Identifier: MIT
#include "historyview/HistoryWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "core/NameText.h"
#include "history/Allowance.h"
#include "history/ByteUnits.h"
#include "history/HistoryCsv.h"
#include "historyview/AppHistoryPanel.h"
#include "historyview/HistoryKeeper.h"
#include "historyview/TrafficBars.h"
#include "links/Links.h"
#include "ui/MessageBox.h"

namespace {

// Shows the recorded traffic of one stored interface, or of all physical interfaces together, as
// charts and totals, and lets the user set a monthly allowance and write the days to a CSV file.
// The keeper's Changed leads to Reload: FillInterfaces brings the box up to date, then ShowSummary
// reads the selection into FSummary and passes it on to the charts, the labels, ShowAllowance and
// Panel_Apps. The database is read through a read-only connection; a new allowance goes to the
// keeper, and the Changed after its flush brings it back here. FFilling is set while code changes
// the controls, so that their handlers do not take that for the user's doing.
QString Bytes(std::int64_t count) {
  return QString::fromStdString(FormatBytes(count));
}

QString Swatch(const QColor& color) {
  return QStringLiteral("<span style=\"color:%1\">■</span>").arg(color.name());
}

// Decimal gigabytes, used both when an allowance is shown and when it is stored, so that 10.0 in
// the box is 10,000,000,000 bytes both ways.
constexpr double kBytesPerGB = 1e9;

// Sets a label's text, keeping the part the user selected where it still is.
void SetText(QLabel* label, const QString& text) {
  // setText drops the selection even when the text is the same, and this runs at each reload, so
  // an unchanged label is left alone.
  if (label->text() == text) return;
  const int start = label->selectionStart();
  const int length = label->selectedText().size();
  label->setText(text);
  // The selection comes back by position, not by content: characters 8 to 12 are selected again if
  // the new text is at least that long. start is -1 when nothing was selected.
  if (start >= 0 && length > 0 && start + length <= text.size()) label->setSelection(start, length);
}

// Figures that change with every flush must not drive the window's width:
// the label is as wide as the widest figures would make it, and no wider.
void ReserveWidth(QLabel* label, const QString& widest) {
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest));
  // Ignored makes the layout disregard the size hint, which follows the text; the explicit minimum
  // width set above still holds.
  label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
}

}  // namespace

// Returns the function that asks for a file name by reference, so that a caller can put another in
// place of the dialog. It is one static for all windows, made at the first call; an empty answer
// means the user cancelled.
THistoryWindow::TAskPath& THistoryWindow::AskSavePath() {
  static TAskPath ask = [](QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, THistoryWindow::tr("CSV に書き出す"), suggested,
                                        THistoryWindow::tr("CSV ファイル (*.csv)"));
  };
  return ask;
}

// Builds the controls, reserves the widths of the changing labels and connects the signals last,
// so that the starting values set here reach no handler. No history is read yet: the figures come
// with the first Reload.
THistoryWindow::THistoryWindow(THistoryKeeper* keeper, QWidget* parent)
    : QWidget(parent, Qt::Window), FKeeper(keeper) {
  setWindowTitle(tr("Zindrel - 通信量の履歴"));
  // Closing only hides the window: its reader, selection and size are still there when it is shown
  // again.
  setAttribute(Qt::WA_DeleteOnClose, false);

  ComboBox_Interface = new QComboBox(this);
  Chart_Days = new TTrafficBars(this);
  Chart_Hours = new TTrafficBars(this);
  Chart_Hours->setMinimumHeight(120);
  Label_Today = new QLabel(this);
  Label_ThisMonth = new QLabel(this);
  Label_PreviousMonth = new QLabel(this);
  for (QLabel* label : {Label_Today, Label_ThisMonth, Label_PreviousMonth})
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* top = new QHBoxLayout;
  auto* interfaceLabel = new QLabel(tr("インターフェース(&I):"), this);
  interfaceLabel->setBuddy(ComboBox_Interface);
  top->addWidget(interfaceLabel);
  top->addWidget(ComboBox_Interface, 1);
  auto* legend = new QLabel(Swatch(TTrafficBars::ReceivedColor()) + tr(" 受信 ") +
                                Swatch(TTrafficBars::SentColor()) + tr(" 送信"),
                            this);
  top->addWidget(legend);

  auto* totals = new QGridLayout;
  // Two columns: three lines side by side are wider than a small screen.
  totals->addWidget(Label_Today, 0, 0);
  totals->addWidget(Label_ThisMonth, 0, 1);
  totals->addWidget(Label_PreviousMonth, 1, 1);

  auto* allowance = new QGroupBox(tr("月間の上限"), this);
  CheckBox_Allowance = new QCheckBox(tr("上限を設ける(&L)"), allowance);
  SpinEdit_AllowanceGB = new QDoubleSpinBox(allowance);
  // The lower bound keeps the limit above zero, as ShowAllowance divides by it: 0.1 GB is stored
  // as 100,000,000 bytes.
  SpinEdit_AllowanceGB->setRange(0.1, 1'000'000.0);
  SpinEdit_AllowanceGB->setDecimals(1);
  SpinEdit_AllowanceGB->setSuffix(QStringLiteral(" GB"));
  SpinEdit_AllowanceGB->setValue(10.0);
  SpinEdit_ResetDay = new QSpinBox(allowance);
  SpinEdit_ResetDay->setRange(1, 31);
  SpinEdit_ResetDay->setPrefix(tr("毎月 "));
  SpinEdit_ResetDay->setSuffix(tr(" 日に切り替え"));
  Edit_Thresholds = new QLineEdit(QStringLiteral("80,100"), allowance);
  // Digits, commas and blanks; what they make is checked when the edit ends.
  Edit_Thresholds->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9, ]{0,80}")), Edit_Thresholds));
  Edit_Thresholds->setToolTip(
      tr("通知するしきい値 (上限に対する %、コンマ区切り、1 から 1000)。例: 50,80,90,100"));
  // Wide enough for a list of five thresholds, with 16 pixels to spare for the frame and margins;
  // a longer list scrolls inside the field.
  Edit_Thresholds->setMaximumWidth(
      Edit_Thresholds->fontMetrics().horizontalAdvance(QStringLiteral("50,80,90,100,120")) + 16);
  auto* thresholdsLabel = new QLabel(tr("しきい値(&T):"), allowance);
  thresholdsLabel->setBuddy(Edit_Thresholds);
  auto* percentLabel = new QLabel(QStringLiteral("%"), allowance);
  Label_AllowanceUse = new QLabel(allowance);
  Label_AllowanceUse->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Label_AllowanceLevel = new QLabel(allowance);
  Label_AllowanceLevel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* allowanceRows = new QVBoxLayout(allowance);
  auto* allowanceRow = new QHBoxLayout;
  allowanceRow->addWidget(CheckBox_Allowance);
  allowanceRow->addWidget(SpinEdit_AllowanceGB);
  allowanceRow->addWidget(SpinEdit_ResetDay);
  allowanceRow->addWidget(thresholdsLabel);
  allowanceRow->addWidget(Edit_Thresholds);
  allowanceRow->addWidget(percentLabel);
  allowanceRow->addStretch(1);
  allowanceRows->addLayout(allowanceRow);
  auto* useRow = new QHBoxLayout;
  useRow->addWidget(Label_AllowanceUse, 1);
  useRow->addWidget(Label_AllowanceLevel, 1);
  allowanceRows->addLayout(useRow);

  Panel_Apps = new TAppHistoryPanel(FKeeper, this);

  Button_Export = new QPushButton(tr("CSV に書き出す(&E)..."), this);
  Button_Close = new QPushButton(tr("閉じる(&C)"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button_Export);
  buttons->addStretch(1);
  buttons->addWidget(Button_Close);

  // What does not fit the screen scrolls; the buttons stay in view.
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addLayout(totals);
  layout->addWidget(new QLabel(tr("過去 30 日間 (1 日ごと)"), this));
  // The stretch factors share out spare height: 2 for the days against 1 each for the hours and
  // the applications, so the days get half of it.
  layout->addWidget(Chart_Days, 2);
  layout->addWidget(new QLabel(tr("今日 (1 時間ごと)"), this));
  layout->addWidget(Chart_Hours, 1);
  layout->addWidget(allowance);
  layout->addWidget(Panel_Apps, 1);
  Scroll_Content = new QScrollArea(this);
  // The scroll area takes ownership of content, which was made without a parent.
  Scroll_Content->setWidget(content);
  // The content grows with the window, so the scroll bars appear only when the view is smaller
  // than the content's minimum size.
  Scroll_Content->setWidgetResizable(true);
  Scroll_Content->setFrameShape(QFrame::NoFrame);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(Scroll_Content, 1);
  outer->addLayout(buttons);
  // Escape closes it, as it closes a dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  const QString wide = QStringLiteral("999.99 MB");
  // Each line as wide as its own widest figures, so that they never move.
  const QString month = QStringLiteral("0000-00");
  const std::pair<QLabel*, QString> lines[] = {{Label_Today, tr("今日")},
                                               {Label_ThisMonth, tr("今月 (%1)").arg(month)},
                                               {Label_PreviousMonth, tr("先月 (%1)").arg(month)}};
  for (const auto& [label, what] : lines)
    ReserveWidth(label, tr("%1: ↓ %2 ↑ %3 (計 %4)").arg(what, wide, wide, wide));
  // The first arg call fills %1 to %3 at once; the second, for the number with one decimal, then
  // fills the lowest marker left, %4. ShowAllowance builds its text the same way, so the two must
  // keep the same pattern.
  ReserveWidth(Label_AllowanceUse, tr("今期 (%1 から): %2 / %3 (%4 %)")
                                       .arg(QStringLiteral("0000-00-00"), wide, wide)
                                       .arg(100.0, 0, 'f', 1));
  ReserveWidth(Label_AllowanceLevel,
               tr("%1 % に到達、期末の見込み %2").arg(QStringLiteral("1000"), wide));

  // While hidden, the window reloads for a Changed only if it asked for a flush itself (Refresh,
  // AllowanceChange); the exchange clears that mark, so later ones cost no database reads.
  connect(FKeeper, &THistoryKeeper::Changed, this, [this] {
    // Hidden, it is read afresh when shown again (Refresh).
    if (isVisible() || std::exchange(FAwaitingFlush, false)) Reload();
  });
  // This signal also comes when code clears or fills the box, hence the FFilling test in the
  // handler.
  connect(ComboBox_Interface, &QComboBox::currentIndexChanged, this,
          [this] { ComboBox_InterfaceChange(); });
  connect(CheckBox_Allowance, &QCheckBox::toggled, this, [this] { AllowanceChange(); });
  // editingFinished comes with Enter or when the field loses the focus, not at each key, so a
  // half-typed limit is never sent to the keeper. It also comes when nothing was changed, which
  // AllowanceChange sorts out.
  connect(SpinEdit_AllowanceGB, &QDoubleSpinBox::editingFinished, this,
          [this] { AllowanceChange(); });
  connect(SpinEdit_ResetDay, &QSpinBox::editingFinished, this, [this] { AllowanceChange(); });
  connect(Edit_Thresholds, &QLineEdit::editingFinished, this, [this] { AllowanceChange(); });
  connect(Button_Export, &QPushButton::clicked, this, [this] { Button_ExportClick(); });
  connect(Button_Close, &QPushButton::clicked, this, &QWidget::close);
  resize(kHistoryWindowSize);
}

// Cuts the wanted size, each side for itself, to the available area less the window frame. The
// limit never falls below 320 by 240: if 300 by 200 were left, the window could still be 320 by
// 240. A wanted size that is smaller than the limit is kept.
QSize FittingWindowSize(const QSize& wanted, const QRect& available) {
  return wanted.boundedTo(QSize(std::max(available.width() - kWindowFrame.width(), 320),
                                std::max(available.height() - kWindowFrame.height(), 240)));
}

void THistoryWindow::showEvent(QShowEvent* event) {
  // At its first show, the screen it opens on decides its size.
  if (!FSized && screen() != nullptr) {
    // Set once, so that a size the user gave the window later survives closing and showing it
    // again. Without a screen it stays unset and the next show tries again.
    FSized = true;
    resize(FittingWindowSize(kHistoryWindowSize, screen()->availableGeometry()));
  }
  QWidget::showEvent(event);
}

// The id of the chosen interface, or -1 when the box is empty or the entry for all physical
// interfaces is chosen, which lies just past the list: with three interfaces, index 3 gives -1. It
// relies on the box and FInterfaces having the same order.
std::int64_t THistoryWindow::SelectedId() const {
  const int at = ComboBox_Interface->currentIndex();
  return at < 0 || at >= static_cast<int>(FInterfaces.size())
             ? -1
             : FInterfaces[static_cast<std::size_t>(at)].Id;
}

// The entry for all physical interfaces is added only once the store could be opened, so without a
// reader it cannot be the chosen one. Callers use this to tell it from an empty box, as SelectedId
// gives -1 for both.
bool THistoryWindow::AllPhysicalSelected() const {
  return FReader != nullptr && ComboBox_Interface->currentIndex() == AllPhysicalEntry();
}

// Shows what is stored now and asks for the rest: the flush is done by the keeper's worker, and
// its Changed reloads the window again. The mark is set before the flush, so that this Changed
// counts even while the window is hidden.
void THistoryWindow::Refresh() {
  FAwaitingFlush = true;
  FKeeper->Flush();
  Reload();
}

// Opens the read-only store at the first call that can have it and keeps it for the later ones.
// The result may be null, and callers must test it; after a failed open the next call tries again.
THistoryStore* THistoryWindow::Reader() {
  // Not before the keeper's worker has made or brought up to date the file:
  // its Changed brings the window back here.
  if (FReader == nullptr && FKeeper->Active() && FKeeper->Opened()) {
    try {
      FReader = std::make_unique<THistoryStore>(FKeeper->DatabasePath(), THistoryStore::kReadOnly);
    } catch (const std::exception& e) {
      ZDMessageBox::ShowError(this, QString::fromUtf8(e.what()));
    }
  }
  return FReader.get();
}

// Only leaves a mark, which the next FillInterfaces with an open store takes up; it must therefore
// be called before the reload it is meant for.
void THistoryWindow::ChooseWhatTheMeterShows() {
  FChooseShown = true;
}

// The box comes first, as ShowSummary reads whatever is selected in it. Filling it triggers no
// summary of its own, so the history is read once per reload.
void THistoryWindow::Reload() {
  FillInterfaces();
  ShowSummary();
}

// Reads the stored interfaces and rebuilds the box only if its entries would differ. The selection
// is carried over by id, since an interface may have moved to another place in the list.
void THistoryWindow::FillInterfaces() {
  THistoryStore* store = Reader();
  // Must be read before the list is moved away below, as SelectedId looks the index up in
  // FInterfaces.
  const std::int64_t selected = SelectedId();
  std::vector<TStoredInterface> before = std::move(FInterfaces);
  FInterfaces.clear();
  if (store != nullptr) {
    try {
      FInterfaces = store->Interfaces();
    } catch (const std::exception& e) {
      ZDMessageBox::ShowError(this, QString::fromUtf8(e.what()));
    }
  }
  // The interface the meter reads first, then the others as first seen.
  const TInterfaceKey watched = FKeeper->Watched();
  // The store holds addresses as text, so the watched key is put into the same form before
  // comparing.
  const std::string watchedAddress = AddressText(watched.Address);
  // The partition is stable, so the others keep the store's order: eth0, wlan0, tun0 with wlan0
  // watched becomes wlan0, eth0, tun0.
  std::stable_partition(FInterfaces.begin(), FInterfaces.end(), [&](const TStoredInterface& i) {
    return i.Name == watched.Name && i.Address == watchedAddress;
  });
  // Compares just what decides an entry's text and what it selects. As the lists are compared in
  // order, a change of the watched interface can also bring a rebuild.
  const auto same = [](const TStoredInterface& a, const TStoredInterface& b) {
    return a.Id == b.Id && a.Name == b.Name && a.Address == b.Address;
  };
  // The same list: the box (and an open popup) stays as the user left it.
  const int entries = static_cast<int>(FInterfaces.size()) + (store != nullptr ? 1 : 0);
  // Opened again: what the meter shows, as at first, whatever was chosen.
  const bool choose = FChooseShown && store != nullptr;
  // Without a store the mark stays, for the fill that has one.
  if (choose) FChooseShown = false;
  // Equal lists are not enough: when the store opens with no interface in it, both lists are
  // empty, yet the entry for all physical interfaces is still to be added (0 entries in the box, 1
  // wanted).
  if (std::equal(FInterfaces.begin(), FInterfaces.end(), before.begin(), before.end(), same) &&
      ComboBox_Interface->count() == entries) {
    if (choose) {
      FFilling = true;
      // Entry 0 is the watched interface once it is stored, as the partition put it first. The
      // handler is held off because Reload calls ShowSummary next.
      ComboBox_Interface->setCurrentIndex(FKeeper->AllPhysicalShown() ? AllPhysicalEntry() : 0);
      FFilling = false;
    }
    return;
  }
  // Chosen by the user only where there was something else to choose: alone
  // in the box (nothing stored yet), it was no choice.
  const bool groupSelected = !choose && !before.empty() && ComboBox_Interface->count() > 0 &&
                             ComboBox_Interface->currentIndex() == static_cast<int>(before.size());

  // Clearing the box and adding the first entry both change its current index; each would
  // otherwise start a summary from a half-built box.
  FFilling = true;
  ComboBox_Interface->clear();
  // The first entry is the fallback when the interface chosen before is no longer in the list.
  int select = 0;
  for (std::size_t i = 0; i < FInterfaces.size(); ++i) {
    const TStoredInterface& it = FInterfaces[i];
    // The address is added only where a name occurs more than once: two interfaces called eth0
    // show theirs, a single one does not.
    const bool shared = std::count_if(FInterfaces.begin(), FInterfaces.end(),
                                      [&](const auto& o) { return o.Name == it.Name; }) > 1;
    // The router's WAN port, stored under a name no interface can have.
    QString text = it.Name == kRouterName ? tr("ルーター（インターネット）")
                                          : QString::fromStdString(PrintableName(it.Name));
    if (shared && !it.Address.empty())
      text += QStringLiteral(" (%1)").arg(QString::fromStdString(it.Address));
    ComboBox_Interface->addItem(text);
    if (!choose && it.Id == selected) select = static_cast<int>(i);
  }
  // All physical interfaces last, chosen at first when the meter shows them.
  if (store != nullptr) {
    ComboBox_Interface->addItem(THistoryKeeper::AllPhysicalName());
    // This entry has no id to be found by, so groupSelected was taken from its place after the old
    // list. With three interfaces before and four now, the selection moves from index 3 to 4.
    if (groupSelected || ((before.empty() || choose) && FKeeper->AllPhysicalShown()))
      select = AllPhysicalEntry();
  }
  ComboBox_Interface->setCurrentIndex(ComboBox_Interface->count() == 0 ? -1 : select);
  FFilling = false;
}

// A fill by FillInterfaces is followed by ShowSummary in Reload, so only the user's own choice is
// answered here.
void THistoryWindow::ComboBox_InterfaceChange() {
  if (!FFilling) ShowSummary();
}

// Reads the selection's history into FSummary and shows it everywhere in the window. FSummary is
// kept afterwards, as the CSV file is written from it.
void THistoryWindow::ShowSummary() {
  // Emptied first, so that a failed read leaves empty charts and no export, not the figures of the
  // interface shown before.
  FSummary = {};
  THistoryStore* store = Reader();
  const std::int64_t id = SelectedId();
  if (store != nullptr && (id >= 0 || AllPhysicalSelected())) {
    try {
      FSummary = id >= 0
                     ? SummarizeHistory(*store, id, FKeeper->Now())
                     : SummarizeHistory(*store, FKeeper->AllPhysicalIds(*store), FKeeper->Now());
    } catch (const std::exception& e) {
      ZDMessageBox::ShowError(this, QString::fromUtf8(e.what()));
    }
  }
  std::vector<TTrafficBars::TBar> days;
  for (std::size_t i = 0; i < FSummary.Days.size(); ++i) {
    const THistoryDay& d = FSummary.Days[i];
    // Every fifth day counted back from today: "MM-DD".
    const bool label = (FSummary.Days.size() - 1 - i) % 5 == 0;
    // With 30 days, entries 4, 9 and so on up to 29 are labelled, 29 being today. substr(5) drops
    // the year and its hyphen.
    days.push_back({label ? QString::fromStdString(d.Date.substr(5)) : QString(), d.Bytes});
  }
  Chart_Days->SetBars(std::move(days));
  std::vector<TTrafficBars::TBar> hours;
  // The index is the hour itself; every third one, 0, 3, 6 and so on, gets a label.
  for (std::size_t h = 0; h < FSummary.TodayHours.size(); ++h)
    hours.push_back({h % 3 == 0 ? QString::number(h) : QString(), FSummary.TodayHours[h]});
  Chart_Hours->SetBars(std::move(hours));

  const auto line = [](const QString& what, const TTrafficTotals& t) {
    return tr("%1: ↓ %2 ↑ %3 (計 %4)").arg(what, Bytes(t.Received), Bytes(t.Sent), Bytes(t.Both()));
  };
  SetText(Label_Today, line(tr("今日"), FSummary.Today));
  SetText(Label_ThisMonth, line(tr("今月 (%1)").arg(QString::fromStdString(FSummary.ThisMonthName)),
                                FSummary.ThisMonth));
  SetText(Label_PreviousMonth,
          line(tr("先月 (%1)").arg(QString::fromStdString(FSummary.PreviousMonthName)),
               FSummary.PreviousMonth));
  // The export names its file after the last day, so it needs at least one.
  Button_Export->setEnabled(!FSummary.Days.empty());
  ShowAllowance();
  const bool group = AllPhysicalSelected();
  const int at = ComboBox_Interface->currentIndex();
  // A selected group implies an open reader, so store can be dereferenced here; an id of 0 or more
  // implies that the index lies within FInterfaces.
  if (group)
    Panel_Apps->Show(store, kAllPhysicalName, FKeeper->AllPhysicalIds(*store));
  else if (id >= 0)
    Panel_Apps->Show(store, FInterfaces[static_cast<std::size_t>(at)].Name, {id});
  else
    Panel_Apps->Show(nullptr, {}, {});
}

// Puts the selection's stored allowance into the controls, then works out the use of the current
// period for the two labels. With no allowance the labels are cleared.
void THistoryWindow::ShowAllowance() {
  THistoryStore* store = Reader();
  const std::int64_t id = SelectedId();
  const bool group = AllPhysicalSelected();
  std::optional<TAllowance> allowance;
  if (store != nullptr && (id >= 0 || group)) {
    try {
      allowance = group ? store->GroupAllowance(kAllPhysicalName) : store->Allowance(id);
    } catch (const std::exception&) {
    }
  }
  // setChecked emits toggled, and AllowanceChange would then take the values being filled in for
  // the user's input.
  FFilling = true;
  CheckBox_Allowance->setEnabled(id >= 0 || group);
  CheckBox_Allowance->setChecked(allowance.has_value());
  // Without an allowance the fields keep their last values, at first 10 GB, day 1 and 80,100.
  // Those are what AllowanceChange stores when the box is ticked.
  if (allowance) {
    SpinEdit_AllowanceGB->setValue(static_cast<double>(allowance->LimitBytes) / kBytesPerGB);
    SpinEdit_ResetDay->setValue(allowance->ResetDay);
    Edit_Thresholds->setText(QString::fromStdString(ThresholdsText(allowance->Thresholds)));
  }
  SpinEdit_AllowanceGB->setEnabled(allowance.has_value());
  SpinEdit_ResetDay->setEnabled(allowance.has_value());
  Edit_Thresholds->setEnabled(allowance.has_value());
  FFilling = false;
  if (!allowance || store == nullptr) {
    Label_AllowanceUse->clear();
    Label_AllowanceUse->setToolTip({});
    Label_AllowanceLevel->clear();
    return;
  }
  // The period follows the reset day, not the calendar month, so its use can differ from this
  // month's total above.
  const TLocalSpan period = AllowancePeriodOf(FKeeper->Now(), allowance->ResetDay);
  std::int64_t used = 0;
  try {
    // Received and sent bytes both count towards the limit.
    used = (group ? store->Totals(FKeeper->AllPhysicalIds(*store), period.Start, period.End)
                  : store->Totals(id, period.Start, period.End))
               .Both();
  } catch (const std::exception&) {
  }
  // Computed in floating point, as 100 times a large byte count could overflow 64 bits. 2.5 GB
  // used of 10 GB gives 25.0.
  const long double percent =
      static_cast<long double>(used) * 100.0L / static_cast<long double>(allowance->LimitBytes);
  const QString text = tr("今期 (%1 から): %2 / %3 (%4 %)")
                           .arg(QString::fromStdString(LocalDateText(period.Start)), Bytes(used),
                                Bytes(allowance->LimitBytes))
                           .arg(static_cast<double>(percent), 0, 'f', 1);
  SetText(Label_AllowanceUse, text);
  // The label does not widen for longer text, so the tooltip carries the whole of it.
  Label_AllowanceUse->setToolTip(text);
  // Against the thresholds: the highest reached, else the next to come.
  const TAllowanceUse use = AllowanceUseOf(*allowance, period, used, FKeeper->Now());
  const int reached = AllowanceLevel(used, *allowance);
  // With thresholds 80 and 100, a use of 50 % has reached none, and 80 is named as the next; at 85
  // % the text names 80 as reached. The last wording is left for a list without a threshold above
  // zero, such as an empty one.
  const auto next = std::find_if(allowance->Thresholds.begin(), allowance->Thresholds.end(),
                                 [reached](int t) { return t > reached; });
  const QString level =
      reached > 0 ? tr("%1 % に到達、期末の見込み %2").arg(reached).arg(Bytes(use.Projected))
      : next != allowance->Thresholds.end()
          ? tr("次は %1 %、期末の見込み %2").arg(*next).arg(Bytes(use.Projected))
          : tr("期末の見込み %1").arg(Bytes(use.Projected));
  SetText(Label_AllowanceLevel, level);
  Label_AllowanceLevel->setToolTip(
      tr("しきい値: %1 %、残り %2 日で 1 日あたり %3")
          .arg(QString::fromStdString(ThresholdsText(allowance->Thresholds)))
          .arg(use.DaysLeft)
          .arg(Bytes(use.LeftPerDay)));
}

// Turns the controls into an allowance, compares it with the stored one and hands it to the keeper
// if it differs. The window's own store is read-only, so nothing is written here.
void THistoryWindow::AllowanceChange() {
  if (FFilling) return;
  THistoryStore* store = Reader();
  const std::int64_t id = SelectedId();
  const bool group = AllPhysicalSelected();
  if (store == nullptr || (id < 0 && !group)) return;
  std::optional<TAllowance> allowance;
  // Unticked, allowance stays empty, and the keeper is handed no allowance. The limit is rounded,
  // not cut off: a product just below a whole number would otherwise lose a byte and no longer
  // equal the stored limit in the comparison below.
  if (CheckBox_Allowance->isChecked()) {
    // A new allowance is announced afresh from the next flush on.
    allowance = TAllowance{
        static_cast<std::int64_t>(std::llround(SpinEdit_AllowanceGB->value() * kBytesPerGB)),
        SpinEdit_ResetDay->value(), 0, 0};
  }
  try {
    const auto before = group ? store->GroupAllowance(kAllPhysicalName) : store->Allowance(id);
    if (allowance) {
      // A list that does not read is put back as it was (the default for a
      // new allowance).
      if (auto thresholds = ParseThresholds(Edit_Thresholds->text().toStdString()))
        allowance->Thresholds = std::move(*thresholds);
      else if (before)
        allowance->Thresholds = before->Thresholds;
      // Shows the list as it was understood. setText does not emit editingFinished, so this does
      // not come back here.
      Edit_Thresholds->setText(QString::fromStdString(ThresholdsText(allowance->Thresholds)));
    }
    // Leaving a field without changing it ends up here; going on would reset what was already
    // announced and ask for a needless flush.
    if (before && allowance && before->LimitBytes == allowance->LimitBytes &&
        before->ResetDay == allowance->ResetDay && before->Thresholds == allowance->Thresholds)
      return ShowAllowance();
    // The same limit and period with another list: what was announced
    // stays announced, so that no threshold is told twice in the period.
    if (before && allowance && before->LimitBytes == allowance->LimitBytes &&
        before->ResetDay == allowance->ResetDay) {
      // With another limit or reset day this is skipped, and both stay at 0 as set above.
      allowance->NotifiedPeriod = before->NotifiedPeriod;
      allowance->NotifiedPercent = before->NotifiedPercent;
    }
  } catch (const std::exception& e) {
    ZDMessageBox::ShowError(this, QString::fromUtf8(e.what()));
    return;
  }
  // Written by the keeper; the flush that follows announces it afresh, and
  // its Changed shows it here.
  if (group)
    FKeeper->SetAllPhysicalAllowance(allowance);
  else
    FKeeper->SetAllowance(id, allowance);
  // Asked for after the allowance was handed over, so that the round takes it in. The mark lets
  // its Changed through even if the window is closed in the meantime.
  FAwaitingFlush = true;
  FKeeper->Flush();
}

// Writes the days on show, from FSummary, without reading the database again. Returns whether the
// file was written; a failure has then been told to the user.
bool THistoryWindow::ExportCsv(const QString& path) {
  const int at = ComboBox_Interface->currentIndex();
  const std::string name = at >= 0 && at < static_cast<int>(FInterfaces.size())
                               ? FInterfaces[static_cast<std::size_t>(at)].Name
                           : AllPhysicalSelected() ? std::string(kAllPhysicalName)
                                                   : std::string();
  const std::string csv = HistoryCsv(CsvDaysOf(FSummary, name));
  // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed or
  // short write leaves an existing file as it was.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) &&
      file.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size()) &&
      file.commit())
    return true;
  ZDMessageBox::ShowError(this,
                          tr("ファイル %1 に書き込めません: %2").arg(path, file.errorString()));
  return false;
}

void THistoryWindow::Button_ExportClick() {
  // Days.back() below needs at least one day.
  if (FSummary.Days.empty()) return;
  const int at = ComboBox_Interface->currentIndex();
  // A fixed word stands for all physical interfaces, so this part of the file name does not change
  // with the language. The index can be used on FInterfaces because the group, the one entry past
  // its end, was dealt with first.
  const QString name =
      AllPhysicalSelected() ? QStringLiteral("physical")
      : at >= 0
          ? QString::fromStdString(PrintableName(FInterfaces[static_cast<std::size_t>(at)].Name))
          : QString();
  const QString suggested = QStringLiteral("Zindrel-%1-%2.csv")
                                .arg(name, QString::fromStdString(FSummary.Days.back().Date));
  const QString path = AskSavePath()(this, suggested);
  // An empty path means the user cancelled, which is no error.
  if (!path.isEmpty()) ExportCsv(path);
}
