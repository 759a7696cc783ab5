// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "history/HistorySummary.h"
#include "history/TrafficHistory.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QShowEvent;
class QSpinBox;
class TAppHistoryPanel;
class THistoryKeeper;
class TTrafficBars;

// The traffic history of one interface at a time: the last 30 days as bars,
// today's hours, this and the previous month's totals, the monthly
// allowance, and an export of the shown days as CSV. What it shows is the
// database's, read through a connection of its own (beside the keeper's
// writer) and read again after every flush; an allowance set here is
// written by the keeper.
// The size the window asks for, and what a window manager's frame takes
// around it at the most (a title bar and thin borders).
inline constexpr QSize kHistoryWindowSize{760, 720};
inline constexpr QSize kWindowFrame{8, 28};
// The size that fits wanted, with its frame, into a screen's available area
// (the screen less its panels), in the window's own pixels.
QSize FittingWindowSize(const QSize& wanted, const QRect& available);

class THistoryWindow : public QWidget {
  Q_OBJECT

 public:
  explicit THistoryWindow(THistoryKeeper* keeper, QWidget* parent = nullptr);

  // Asks where to save the CSV file ("" to cancel); tests replace it.
  using TAskPath = std::function<QString(QWidget* parent, const QString& suggested)>;
  static TAskPath& AskSavePath();

  // Reads everything afresh, and again once the flush it asks the keeper
  // for is done.
  void Refresh();
  // The next reading chooses what the meter shows (the interface it reads,
  // or all physical interfaces), whatever was chosen before: a window
  // opened again opens on the meter's interface.
  void ChooseWhatTheMeterShows();
  // Reads everything afresh, keeping the interface chosen and any text the
  // user selected; the keeper's flushes call it while the window is shown.
  void Reload();
  // Writes the shown days as CSV; false (after an error box) on failure.
  bool ExportCsv(const QString& path);

  QComboBox* ComboBox_Interface = nullptr;
  TTrafficBars* Chart_Days = nullptr;
  TTrafficBars* Chart_Hours = nullptr;
  QLabel* Label_Today = nullptr;
  QLabel* Label_ThisMonth = nullptr;
  QLabel* Label_PreviousMonth = nullptr;
  QCheckBox* CheckBox_Allowance = nullptr;
  QDoubleSpinBox* SpinEdit_AllowanceGB = nullptr;
  QSpinBox* SpinEdit_ResetDay = nullptr;
  // The thresholds announced, in percent: "80,100", "50,80,90,100".
  QLineEdit* Edit_Thresholds = nullptr;
  QLabel* Label_AllowanceUse = nullptr;
  // The use against the thresholds and the period's projection.
  QLabel* Label_AllowanceLevel = nullptr;
  TAppHistoryPanel* Panel_Apps = nullptr;
  QPushButton* Button_Export = nullptr;
  QPushButton* Button_Close = nullptr;
  QScrollArea* Scroll_Content = nullptr;

  const THistorySummary& Summary() const { return FSummary; }
  // The interfaces listed, in the combo box's order; the combo's last entry
  // is all physical interfaces.
  const std::vector<TStoredInterface>& Interfaces() const { return FInterfaces; }
  int AllPhysicalEntry() const { return static_cast<int>(FInterfaces.size()); }
  bool AllPhysicalSelected() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ComboBox_InterfaceChange();
  void AllowanceChange();
  void Button_ExportClick();
  void ShowSummary();
  void ShowAllowance();
  std::int64_t SelectedId() const;
  void FillInterfaces();
  // The read connection, opened when first needed; nullptr (after an error
  // box) when the database cannot be read.
  THistoryStore* Reader();

  THistoryKeeper* FKeeper;
  std::unique_ptr<THistoryStore> FReader;
  std::vector<TStoredInterface> FInterfaces;
  THistorySummary FSummary;
  bool FFilling = false;
  bool FSized = false;
  bool FChooseShown = false;
  // The next Changed is read even while hidden: it answers this window.
  bool FAwaitingFlush = false;
};
