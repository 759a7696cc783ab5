// SPDX-License-Identifier: MIT
#include "app/AdapterFollow.h"

#include "app/NetworkFollow.h"
#include "core/Settings.h"
#include "options/ZDOption.h"
#include "tick/MeterTick.h"
#include "tick/TickLock.h"

TAdapterFollow::TAdapterFollow(TMeterTick& tick, TSettings& settings, QObject* parent)
    : QObject(parent), FTick(tick), FSettings(settings) {}

void TAdapterFollow::WatchNetwork(int settleMs) {
  FNetworkFollow = new TNetworkFollow(settleMs, this);
  connect(FNetworkFollow, &TNetworkFollow::Settled, this, &TAdapterFollow::Settled);
}

void TAdapterFollow::Start() {
  const TTickLock lock;
  // A file from before interface names were kept names its choice by index.
  FTick.Selection().Choose(FSettings.Adapter, FSettings.AdapterName);
  FTick.Selection().AdoptLegacyIndex();
  FSettings.AdapterName = FTick.Selection().Name();
  Select();
  if (IsAllPhysical(FSettings.AdapterName)) FTick.RefreshPhysical();
}

void TAdapterFollow::Select() {
  const TTickLock lock;
  TAdapterSelection& selection = FTick.Selection();
  selection.Choose(FSettings.Adapter, FSettings.AdapterName);
  selection.Select();
  FSettings.Adapter = selection.Adapter();
}

void TAdapterFollow::Refresh() {
  // The dialog's list holds the indices it shows: rebuild after it closes.
  if (OpenOptionWindow() != nullptr) {
    FRefreshPending = true;
    return;
  }
  FRefreshPending = false;
  const TTickLock lock;
  TAdapterSelection& selection = FTick.Selection();
  selection.Choose(FSettings.Adapter, FSettings.AdapterName);
  const bool same = selection.Refresh();
  FSettings.Adapter = selection.Adapter();
  // The sum goes on through any change: each member keeps its reading, and
  // one that comes or goes costs the others nothing.
  if (IsAllPhysical(FSettings.AdapterName)) return FTick.RefreshPhysical();
  // The router's counters go on through any change of this host's links.
  if (IsRouter(FSettings.AdapterName)) return;
  // A change elsewhere costs the watched interface nothing; another
  // interface, or one re-created, starts a new measurement.
  if (!same) FTick.Sampler().Restart();
}

void TAdapterFollow::AfterOptions() {
  if (FRefreshPending)
    Refresh();
  else
    Select();
}

void TAdapterFollow::NetworkChanged() {
  FNetworkFollow->Changed();
}
