// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QTimer;
class TMeterTick;
class TNetworkFollow;
struct TSettings;

// Keeps the meter reading the interface the settings choose: selected in
// the library's list at start and after the options, found again when the
// network changes. Writes back to the settings the index where the
// interface was found (and, at start, the name of an older file's index).
class TAdapterFollow : public QObject {
  Q_OBJECT

 public:
  // tick and settings are the window's, and outlive this.
  TAdapterFollow(TMeterTick& tick, TSettings& settings, QObject* parent);

  // At start: an older file's index becomes the interface's name, then it
  // is selected.
  void Start();
  // Finds the configured interface in the library's list as it stands.
  void Select();
  // Rebuilds the library's list and selects the configured interface in it;
  // the next sample is a fresh baseline. While the options dialog is open,
  // only noted for when it closes.
  void Refresh();
  // After the options dialog: a change that came while it was open
  // rebuilds the list, else Select.
  void AfterOptions();

  // Watches the network from now on: a burst of changes settles settleMs
  // after its last one.
  void WatchNetwork(int settleMs);
  // The network watch saw a change: Refresh once the burst is over.
  void NetworkChanged();
  TNetworkFollow* NetworkFollow() const { return FNetworkFollow; }

 signals:
  // The network settled: the window runs Refresh where it can show a failure.
  void Settled();

 private:
  TMeterTick& FTick;
  TSettings& FSettings;
  TNetworkFollow* FNetworkFollow = nullptr;
  bool FRefreshPending = false;
};
