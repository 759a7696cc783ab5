// SPDX-License-Identifier: MIT
#pragma once

#include <QMenu>
#include <functional>

class QAction;
class QActionGroup;

// The meter's popup menu, shared by the window and the tray icon: its items
// in order, their check marks, and which of them may be chosen. What an
// item does is the window's; the menu calls the command it was given.
class TMeterMenu : public QMenu {
  Q_OBJECT

 public:
  // One command per item; Zoom gets 1 to 4. AboutToShow runs each time the
  // menu opens, before it shows.
  struct TCommands {
    std::function<void()> StayOnTop;
    std::function<void()> FixPosition;
    std::function<void(int)> Zoom;
    std::function<void()> Autostart;
    std::function<void()> Option;
    std::function<void()> History;
    std::function<void()> Apps;
    std::function<void()> Version;
    std::function<void()> Show;
    std::function<void()> Minimize;
    std::function<void()> Exit;
    std::function<void()> AboutToShow;
  };

  // autostartPossible: whether there is a login-start entry to write; the
  // item stays disabled without one.
  TMeterMenu(TCommands commands, bool autostartPossible, QWidget* parent);

  void SetStayOnTop(bool value);
  void SetFixPosition(bool value);
  // zoom: the one in use, 1 to 4.
  void SetZoom(int zoom);
  void SetAutostart(bool value);
  // Hidden to the tray, 表示 is offered; shown, 最小化.
  void SetHidden(bool hidden);
  bool Hidden() const;
  // 最小化 needs a tray to come back from.
  void SetMinimizeEnabled(bool enabled);
  bool MinimizeEnabled() const;

  QAction* MI_StayOnTop = nullptr;
  QAction* MI_FixPosition = nullptr;
  QMenu* MI_Zoom = nullptr;
  QActionGroup* MI_ZoomItems = nullptr;  // 100 % to 400 %, zoom 1 to 4 in order
  QAction* MI_Autostart = nullptr;
  QAction* MI_SP1 = nullptr;
  QAction* MI_Option = nullptr;
  QAction* MI_History = nullptr;
  QAction* MI_Apps = nullptr;
  QAction* MI_SP2 = nullptr;
  QAction* MI_Version = nullptr;
  QAction* MI_SP3 = nullptr;
  QAction* MI_Show = nullptr;
  QAction* MI_Minimize = nullptr;
  QAction* MI_SP4 = nullptr;
  QAction* MI_Exit = nullptr;

 private:
  QAction* Item(const QString& caption, const std::function<void()>& command);
};
