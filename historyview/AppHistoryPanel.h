// SPDX-License-Identifier: MIT
#pragma once

#include <QGroupBox>
#include <cstdint>
#include <string>
#include <vector>

#include "history/AppRanking.h"

class QCheckBox;
class QComboBox;
class QTreeWidget;
class THistoryKeeper;
class THistoryStore;

// The history window's part for the applications: the check box that
// turns their recording on and off, and for a chosen day or month the
// applications ranked by use, with Other last, adding up to the
// interface's total for that period.
class TAppHistoryPanel : public QGroupBox {
  Q_OBJECT

 public:
  enum TColumn { kName, kReceived, kSent, kBoth, kColumns };

  explicit TAppHistoryPanel(THistoryKeeper* keeper, QWidget* parent = nullptr);

  // Shows the chosen period of an interface: label as the applications are
  // stored under (its name, or kAllPhysicalName), ids the stored interfaces
  // whose totals the rows add up to. store may be null (no history).
  void Show(THistoryStore* store, const std::string& label, const std::vector<std::int64_t>& ids);

  QCheckBox* CheckBox_RecordApps = nullptr;
  QComboBox* ComboBox_Period = nullptr;
  QTreeWidget* ListView_Apps = nullptr;

  // The periods listed, in the combo box's order.
  const std::vector<TAppPeriod>& Periods() const { return FPeriods; }
  const std::vector<TAppTotal>& Shown() const { return FShown; }

 private:
  void FillPeriods();
  void ShowPeriod();

  THistoryKeeper* FKeeper;
  THistoryStore* FStore = nullptr;
  std::string FLabel;
  std::vector<std::int64_t> FIds;
  std::vector<TAppPeriod> FPeriods;
  std::vector<TAppTotal> FShown;
  bool FFilling = false;
};
