// SPDX-License-Identifier: MIT
#include "app/TickTimer.h"

#include <QWidget>
#include <exception>
#include <utility>

#include "ui/MessageBox.h"
#include "ui/Translations.h"

// Runs the step on each timeout, once a second unless the interval is changed, and shows a
// standard exception in a box.
TTickTimer::TTickTimer(QWidget* owner, std::function<void()> step)
    : QTimer(owner), FOwner(owner), FStep(std::move(step)) {
  setInterval(1000);
  connect(this, &QTimer::timeout, this, &TTickTimer::Step);
}

void TTickTimer::Step() {
  if (FFailing) return;
  try {
    FStep();
  } catch (const std::exception& e) {
    // Set before the box opens: timeouts arriving meanwhile return at once.
    FFailing = true;
    ZDMessageBox::ShowError(FOwner, ErrorText(e));
    FFailing = false;
  }
}
