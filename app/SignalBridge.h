#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a Qt signal of the GUI thread: the
// handler only writes the signal's number to a socket pair, which the event
// loop reads. One bridge per process.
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
};
