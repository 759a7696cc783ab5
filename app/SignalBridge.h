// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;

// Turns SIGTERM, SIGHUP and SIGINT into a Qt signal of the GUI thread: the
// handler only writes the signal's number to a socket pair, which the event
// loop reads. One bridge per process. Where no socket pair can be had (out
// of descriptors), the handler sets a flag that a timer of the GUI thread
// looks at, after a line on stderr.
//
// A signal ignored when the bridge is made stays ignored (nohup ignores
// SIGHUP, a shell SIGINT for background jobs), and the bridge's end puts back
// the actions it found.
class TSignalBridge : public QObject {
  Q_OBJECT

 public:
  explicit TSignalBridge(QObject* parent = nullptr);
  ~TSignalBridge() override;

 signals:
  void Signalled(int signal);

 private:
  void Drain();

  QSocketNotifier* FNotifier = nullptr;
  QTimer* FPoll = nullptr;  // only without a socket pair
};

// The signals the bridge turns into Signalled unless they were ignored.
bool IsBridgedSignal(int signal);
