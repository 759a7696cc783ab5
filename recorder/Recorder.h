// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "core/Settings.h"
#include "measure/TrafficReader.h"
#include "netwatch/NetworkWatch.h"

class QSocketNotifier;
class QTimer;
class THistoryKeeper;
class THistorySink;

// The traffic history without a window: the meter's keeper, fed by the
// settings' choice of interface sampled at the settings' interval (the
// default route followed as the network changes, or all physical
// interfaces), every interface from one dump of all links per flush.
// SIGTERM, SIGINT and SIGHUP end it after a last flush.
class TRecorder : public QObject {
  Q_OBJECT

 public:
  // wait: while another Zindrel records the history, wait and take over.
  TRecorder(TSettings settings, std::string historyPath, bool wait, QObject* parent = nullptr);
  ~TRecorder() override;

  // Starts recording; the event loop then runs until Ended.
  void Start();
  THistoryKeeper* Keeper() const { return FKeeper; }

 signals:
  // The recorder is done: status is the program's exit status.
  void Ended(int status);

 private:
  bool AllPhysical() const;
  void TimerTick();
  void NetworkChanged();
  void SignalArrived();
  void End(int status);

  TSettings FSettings;
  bool FWait;
  bool FEnded = false;
  TTrafficReader FReader;
  TNetworkWatch FWatch;
  THistoryKeeper* FKeeper;
  std::unique_ptr<THistorySink> FSink;
  QTimer* FTick;
  QSocketNotifier* FWatchNotifier = nullptr;
  QSocketNotifier* FSignalNotifier = nullptr;
  int FSignalFd = -1;
};
