// SPDX-License-Identifier: MIT
#include "app/MeterHistory.h"

#include "history/TrafficHistory.h"
#include "historyview/HistoryKeeper.h"
#include "historyview/HistorySink.h"
#include "historyview/HistoryWindow.h"
#include "links/Links.h"
#include "tick/MeterTick.h"
#include "ui/MessageBox.h"

// The history sits beside the settings file, wherever that is.
TMeterHistory::TMeterHistory(const std::string& settingsPath, TMeterTick& tick, QWidget* window)
    : FTick(tick),
      FParent(window),
      FKeeper(new THistoryKeeper(HistoryPathBeside(settingsPath),
                                 THistoryKeeper::FlushIntervalFromEnvironment(), {}, window)) {}

TMeterHistory::~TMeterHistory() = default;

void TMeterHistory::Open(bool allPhysical, const std::vector<std::string>& excluded) {
  FKeeper->SetLinkSource(MakeKernelLinkSource());
  if (FKeeper->Open()) {
    FKeeper->SetAllPhysical(allPhysical, excluded);
    TellToday();
  }
  FSink = std::make_unique<THistorySink>(FKeeper);
  FTick.SetSink(FSink.get());
}

void TMeterHistory::Follow(bool allPhysical, const std::vector<std::string>& excluded) {
  FKeeper->SetAllPhysical(allPhysical, excluded);
  TellToday();
}

// Nothing until today has seen traffic.
void TMeterHistory::TellToday() {
  const TTrafficTotals today = FKeeper->Today();
  FTick.SetToday(today.Received == 0 && today.Sent == 0 ? QString() : FKeeper->TodayText());
}

void TMeterHistory::ShowWindow() {
  if (!FKeeper->Active()) return ZDMessageBox::ShowError(FParent, FKeeper->Problem());
  if (FWindow == nullptr) FWindow = new THistoryWindow(FKeeper, FParent);
  // Opened (or brought up again) on what the meter shows.
  FWindow->ChooseWhatTheMeterShows();
  FWindow->Refresh();
  FWindow->show();
  FWindow->raise();
  FWindow->activateWindow();
}
