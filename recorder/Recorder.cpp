// SPDX-License-Identifier: MIT
#include "recorder/Recorder.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <utility>

#include "historyview/HistoryKeeper.h"
#include "historyview/HistorySink.h"
#include "links/Links.h"
#include "ui/Translations.h"

namespace {

QString Tr(const char* text) {
  return QCoreApplication::translate("TRecorder", text);
}

void Say(const QString& line) {
  std::fprintf(stderr, "zindrel: %s\n", line.toLocal8Bit().constData());
}

// The endings, read from a descriptor the event loop watches: blocked for
// the whole process, so none of them ends it before the last flush.
int EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, s);
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  return ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

}  // namespace

TRecorder::TRecorder(TSettings settings, std::string historyPath, bool wait, QObject* parent)
    : QObject(parent),
      FSettings(std::move(settings)),
      FWait(wait),
      FReader([] { return std::chrono::steady_clock::now().time_since_epoch(); }),
      FKeeper(new THistoryKeeper(std::move(historyPath),
                                 THistoryKeeper::FlushIntervalFromEnvironment(), {}, this)),
      FSink(std::make_unique<THistorySink>(FKeeper)),
      FTick(new QTimer(this)) {
  FKeeper->SetRole(wait ? THistoryKeeper::TRole::WaitingRecorder : THistoryKeeper::TRole::Recorder);
  FSignalFd = EndingSignals();
  if (FSignalFd >= 0) {
    FSignalNotifier = new QSocketNotifier(FSignalFd, QSocketNotifier::Read, this);
    connect(FSignalNotifier, &QSocketNotifier::activated, this, &TRecorder::SignalArrived);
  }
  if (FWatch.Fd() >= 0) {
    FWatchNotifier = new QSocketNotifier(FWatch.Fd(), QSocketNotifier::Read, this);
    connect(FWatchNotifier, &QSocketNotifier::activated, this, [this] {
      if (FWatch.Drain()) NetworkChanged();
    });
  } else {
    Say(QString::fromLocal8Bit(FWatch.Error().c_str()));
  }
  connect(FTick, &QTimer::timeout, this, &TRecorder::TimerTick);
  connect(FKeeper, &THistoryKeeper::Message, this, [this](const QString& text, bool) {
    Say(text);
    if (!FKeeper->Active()) End(1);
  });
  connect(FKeeper, &THistoryKeeper::Busy, this, [this](const QString& text) {
    Say(text);
    // Someone records already: that is what was asked for.
    if (!FWait) End(0);
  });
  connect(FKeeper, &THistoryKeeper::StartedWriting, this, [this] {
    Say(Tr(QT_TRANSLATE_NOOP("TRecorder", "通信量の履歴 %1 を記録しています。"))
            .arg(QString::fromStdString(FKeeper->DatabasePath())));
  });
}

TRecorder::~TRecorder() {
  if (FSignalFd >= 0) ::close(FSignalFd);
}

bool TRecorder::AllPhysical() const {
  return IsAllPhysical(FSettings.AdapterName);
}

void TRecorder::Start() {
  TAdapterSelection& selection = FReader.Selection();
  selection.Choose(FSettings.Adapter, FSettings.AdapterName);
  selection.AdoptLegacyIndex();
  selection.Select();
  if (AllPhysical()) FReader.RefreshPhysical(FSettings.ExcludedAdapters);
  FKeeper->SetLinkSource(MakeKernelLinkSource());
  FKeeper->SetAllPhysical(AllPhysical(), FSettings.ExcludedAdapters);
  FKeeper->Open();
  // The first reading is the baseline: no traffic yet.
  FReader.Take(AllPhysical(), FSink.get());
  FTick->start(EffectiveInterval(FSettings.Interval));
}

void TRecorder::TimerTick() {
  FReader.Take(AllPhysical(), FSink.get());
}

// As the meter does: a change elsewhere costs the watched interface
// nothing; another interface, or one re-created, starts a new measurement.
void TRecorder::NetworkChanged() {
  TAdapterSelection& selection = FReader.Selection();
  const bool same = selection.Refresh();
  if (AllPhysical()) return FReader.RefreshPhysical(FSettings.ExcludedAdapters);
  if (!same) FReader.Sampler().Restart();
}

void TRecorder::SignalArrived() {
  signalfd_siginfo info{};
  bool ending = false;
  while (::read(FSignalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) ending = true;
  if (ending) End(0);
}

void TRecorder::End(int status) {
  if (FEnded) return;
  FEnded = true;
  FTick->stop();
  // What the last ticks counted, written before the lock is let go.
  FKeeper->FlushAtEnd(true);
  emit Ended(status);
}
