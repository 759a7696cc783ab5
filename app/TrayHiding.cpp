// SPDX-License-Identifier: MIT
#include "app/TrayHiding.h"

#include <QPoint>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "app/MeterMenu.h"
#include "app/MeterPlacement.h"

// Hides the window and brings it back, with the menu's hidden flag as the only record of which
// state holds. The watch timer runs from Minimize to Show and keeps asking for the tray through
// UpdateAvailability.
TTrayHiding::TTrayHiding(QWidget* window, TMeterMenu* menu, TMeterPlacement* placement)
    : QObject(window),
      FWindow(window),
      FMenu(menu),
      FPlacement(placement),
      FAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); }),
      FWatch(new QTimer(this)) {
  // Only while hidden: a tray that goes away must not take the meter with it.
  FWatch->setInterval(2000);
  connect(FWatch, &QTimer::timeout, this, &TTrayHiding::UpdateAvailability);
}

void TTrayHiding::Minimize() {
  FWindow->hide();
  FMenu->SetHidden(true);
  FWatch->start();
}

void TTrayHiding::Show() {
  // Read before showing, since a window manager may place a newly shown window elsewhere.
  const QPoint at = FWindow->pos();
  FWindow->show();
  FWindow->move(at);
  // The screens may have changed while it was hidden.
  FPlacement->KeepOnScreen();
  FWindow->raise();
  FMenu->SetHidden(false);
  FWatch->stop();
}

void TTrayHiding::Toggle() {
  // Asked first, so the choice below rests on a fresh answer: if the tray is gone, a hidden window
  // is shown here and then stays, as minimising is disabled.
  UpdateAvailability();
  if (Hidden())
    Show();
  else if (FMenu->MinimizeEnabled())
    Minimize();
}

bool TTrayHiding::Hidden() const {
  return FMenu->Hidden();
}

void TTrayHiding::UpdateAvailability() {
  // An empty function counts as no tray.
  const bool available = FAvailable && FAvailable();
  FMenu->SetMinimizeEnabled(available);
  if (!available && Hidden()) Show();
}

void TTrayHiding::SetAvailability(std::function<bool()> available) {
  FAvailable = std::move(available);
  UpdateAvailability();
}
