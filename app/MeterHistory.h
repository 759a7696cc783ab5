// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class THistoryKeeper;
class THistoryWindow;
class TMeterTick;
class ITrafficSink;

// The meter's traffic history: the keeper beside the settings file, fed by
// the tick, today's totals in the tick's tooltip, and one history window.
class TMeterHistory {
 public:
  // tick and window are the meter's, and outlive this; the keeper and the
  // history window are the window's children.
  TMeterHistory(const std::string& settingsPath, TMeterTick& tick, QWidget* window);
  ~TMeterHistory();
  TMeterHistory(const TMeterHistory&) = delete;
  TMeterHistory& operator=(const TMeterHistory&) = delete;

  // Opens the database (every interface's bytes come from one dump of all
  // links per flush) and hands the tick its bytes' way there.
  void Open(bool allPhysical, const std::vector<std::string>& excluded);
  // The interfaces the meter shows changed.
  void Follow(bool allPhysical, const std::vector<std::string>& excluded);
  // Tells the tick today's totals as the keeper has them now.
  void TellToday();
  // One history window: a second command shows it again, read afresh. A
  // history that is not there is told in a box.
  void ShowWindow();

  THistoryKeeper* Keeper() const { return FKeeper; }
  THistoryWindow* Window() const { return FWindow; }

 private:
  TMeterTick& FTick;
  QWidget* FParent;
  THistoryKeeper* FKeeper;
  THistoryWindow* FWindow = nullptr;
  std::unique_ptr<ITrafficSink> FSink;
  bool FReading = false;  // another writer kept the history when last told
};
