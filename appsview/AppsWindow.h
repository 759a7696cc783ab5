// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apptraffic/AppTraffic.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TAppWatch;

// The applications using the network now: one row each with its icon and
// name, the rates received and sent over the last second, what it moved
// since the window opened and today. The fastest first, Other always last.
// Shown, it keeps the watch running; hidden, the watch may stop.
class TAppsWindow : public QWidget {
  Q_OBJECT

 public:
  enum TColumn { kName, kReceived, kSent, kSinceOpened, kToday, kColumns };

  explicit TAppsWindow(TAppWatch* watch, QWidget* parent = nullptr);

  // Rates in bits (true) or bytes per second, as the meter shows them.
  void SetUnitBps(bool unitBps);

  QTreeWidget* ListView_Apps = nullptr;
  QLabel* Label_Watched = nullptr;
  QPushButton* Button_Close = nullptr;

  // What Other holds, for its row's tooltip.
  static QString OtherExplanation();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Sampled();
  void ShowRows();
  QIcon IconOf(const TAppUse& app);

  struct TRow {
    std::string Id;
    QString Name;
    std::string Icon;
    std::int64_t RateIn = 0;  // bytes per second
    std::int64_t RateOut = 0;
    std::uint64_t SinceOpened = 0;  // received and sent
  };

  TAppWatch* FWatch;
  bool FUnitBps = true;
  // Every application seen since the window opened, by id ("" Other).
  std::map<std::string, TRow> FRows;
  // The programs behind Other since the window opened.
  std::set<std::string> FUdpOf, FClosedOf;
  QHash<QString, QIcon> FIcons;
};
