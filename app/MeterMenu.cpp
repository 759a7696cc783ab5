// SPDX-License-Identifier: MIT
#include "app/MeterMenu.h"

#include <QAction>
#include <QActionGroup>
#include <utility>

#include "ui/Zoom.h"

TMeterMenu::TMeterMenu(TCommands commands, bool autostartPossible, QWidget* parent)
    : QMenu(parent) {
  // The items, top to bottom.
  MI_StayOnTop = Item(tr("常に手前に表示(&A)"), commands.StayOnTop);
  MI_StayOnTop->setCheckable(true);
  MI_FixPosition = Item(tr("位置を固定する(&F)"), commands.FixPosition);
  MI_FixPosition->setCheckable(true);
  MI_Zoom = addMenu(tr("拡大(&Z)"));
  // An action group is exclusive by default: checking one zoom unchecks the one before.
  MI_ZoomItems = new QActionGroup(this);
  const QString zoomCaptions[] = {tr("100 %(&1)"), tr("200 %(&2)"), tr("300 %(&3)"),
                                  tr("400 %(&4)")};
  // The captions are indexed from zoom 1, so the range must stay within 1 to 4; a larger kMaxZoom
  // needs more captions.
  for (int zoom = kMinZoom; zoom <= kMaxZoom; ++zoom) {
    QAction* action = MI_Zoom->addAction(zoomCaptions[zoom - 1]);
    action->setCheckable(true);
    MI_ZoomItems->addAction(action);
    // Each action holds its own copy of the command and its zoom, as the loop variable is gone
    // when it is chosen.
    connect(action, &QAction::triggered, this, [command = commands.Zoom, zoom] { command(zoom); });
  }
  MI_Autostart = Item(tr("ログイン時に起動(&L)"), commands.Autostart);
  MI_Autostart->setCheckable(true);
  MI_Autostart->setEnabled(autostartPossible);
  MI_SP1 = addSeparator();
  MI_Option = Item(tr("オプション(&O)..."), commands.Option);
  MI_History = Item(tr("通信量の履歴(&H)..."), commands.History);
  MI_Apps = Item(tr("通信中のアプリ(&P)..."), commands.Apps);
  MI_SP2 = addSeparator();
  MI_Version = Item(tr("バージョン(&V)..."), commands.Version);
  MI_SP3 = addSeparator();
  MI_Show = Item(tr("表示(&R)"), commands.Show);
  // Starts as for a shown window; SetHidden swaps this item with MI_Minimize.
  MI_Show->setVisible(false);
  MI_Minimize = Item(tr("最小化(&N)"), commands.Minimize);
  MI_SP4 = addSeparator();
  MI_Exit = Item(tr("終了(&X)"), commands.Exit);
  // Moving is fine here, as nothing reads AboutToShow afterwards.
  connect(this, &QMenu::aboutToShow, this, std::move(commands.AboutToShow));
}

QAction* TMeterMenu::Item(const QString& caption, const std::function<void()>& command) {
  QAction* action = addAction(caption);
  // Connected to triggered, which setChecked does not emit, so the setters below update check
  // marks without running a command.
  connect(action, &QAction::triggered, this, command);
  return action;
}

void TMeterMenu::SetStayOnTop(bool value) {
  MI_StayOnTop->setChecked(value);
}

void TMeterMenu::SetFixPosition(bool value) {
  MI_FixPosition->setChecked(value);
}

void TMeterMenu::SetZoom(int zoom) {
  // The group lists its actions in the order added: with kMinZoom 1, zoom 3 is index 2. A zoom
  // outside the range has no action.
  MI_ZoomItems->actions().at(zoom - kMinZoom)->setChecked(true);
}

void TMeterMenu::SetAutostart(bool value) {
  MI_Autostart->setChecked(value);
}

void TMeterMenu::SetHidden(bool hidden) {
  MI_Show->setVisible(hidden);
  MI_Minimize->setVisible(!hidden);
}

bool TMeterMenu::Hidden() const {
  // The action's own visible flag as SetHidden left it, not whether the menu is open.
  return MI_Show->isVisible();
}

void TMeterMenu::SetMinimizeEnabled(bool enabled) {
  MI_Minimize->setEnabled(enabled);
}

bool TMeterMenu::MinimizeEnabled() const {
  return MI_Minimize->isEnabled();
}
