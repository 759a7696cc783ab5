// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <functional>

class QTimer;
class QWidget;
class TMeterMenu;
class TMeterPlacement;

// Minimising the meter to the tray and showing it again. Minimising needs a
// tray to come back from: 最小化 is enabled only while one is available, and
// a meter hidden when the tray goes away is shown again. The tray is asked
// when the menu opens and, while hidden, now and then.
class TTrayHiding : public QObject {
  Q_OBJECT

 public:
  TTrayHiding(QWidget* window, TMeterMenu* menu, TMeterPlacement* placement);

  void Minimize();
  // Shows the window back in its place, kept on a screen.
  void Show();
  // A left click on the tray icon: 最小化 while shown, 表示 while hidden.
  void Toggle();
  bool Hidden() const;
  void UpdateAvailability();
  // Where the answer comes from: the system tray's by default.
  void SetAvailability(std::function<bool()> available);
  // Polls the tray while hidden.
  QTimer* Watch() const { return FWatch; }

 private:
  QWidget* FWindow;
  TMeterMenu* FMenu;
  TMeterPlacement* FPlacement;
  std::function<bool()> FAvailable;
  QTimer* FWatch;
};
