// SPDX-License-Identifier: MIT
#pragma once

#include <QTimer>
#include <functional>

class QWidget;

// The meter's tick: a timer that runs one step at its interval. A step that
// throws is told in an error box over the owner, and no step runs while
// that box is open, whoever asks for it: one failure, one box.
class TTickTimer : public QTimer {
 public:
  TTickTimer(QWidget* owner, std::function<void()> step);

  // Runs the step now, as a tick does.
  void Step();

 private:
  QWidget* FOwner;
  std::function<void()> FStep;
  bool FFailing = false;
};
