// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <utility>

class QTimer;
class QWidget;

// One icon with a tooltip in the desktop's notification area, and a menu for
// each mouse button. Nothing shows until the first SetIcon with an icon or the
// first SetTip; from then on the icon counts as added until SetIcon(nullptr)
// or destruction. Where no tray runs yet, the icon appears once one does,
// docked once: Qt docks a shown icon itself when a tray appears.
class TTaskTrayIcon : public QObject {
  Q_OBJECT

 public:
  // The requests sent to the notification area so far.
  struct TRequests {
    int Add = 0;
    int Modify = 0;
    int Delete = 0;
    // Calls of SetIcon with an icon, and of SetTip.
    int IconSets = 0;
    int TipSets = 0;
    // Pictures handed to the tray: only a new picture is drawn again, so a
    // tip that follows the figures costs no drawing.
    int IconPaints = 0;
    // Hides and shows that dock the icon into a tray Qt did not dock it into.
    int Redocks = 0;
  };

  // What the poll asks: is a tray there, and has the icon been docked into
  // it. Tests replace the answers.
  struct TTrayProbe {
    std::function<bool()> Available;
    std::function<bool()> Docked;
    // Whether the tray is a StatusNotifierItem host on the session bus,
    // which draws the item's menu itself from the one exported.
    std::function<bool()> HostDrawsMenu = {};
  };

  // The tray icon belongs to owner, which is raised when a menu opens.
  explicit TTaskTrayIcon(QWidget* owner);
  ~TTaskTrayIcon() override;

  const QIcon& Icon() const { return FIcon; }
  // nullptr removes the icon from the notification area (the image is kept);
  // an icon is copied (shared, so the caller may drop its own) and shown.
  void SetIcon(const QIcon* value);

  const QString& Tip() const { return FTip; }
  // Keeps the whole text (the trays of Linux desktops hold a tip of any
  // length) up to an embedded NUL, which no tray protocol carries.
  void SetTip(const QString& value);

  QMenu* LMenu() const { return FLMenu; }
  void SetLMenu(QMenu* menu) { FLMenu = menu; }
  QMenu* RMenu() const { return FRMenu; }
  // Also handed to Qt's tray, which exports it (com.canonical.dbusmenu) to
  // a StatusNotifierItem host; an XEmbed tray's right click opens it here.
  void SetRMenu(QMenu* menu);
  // Whether the host draws RMenu (StatusNotifierItem) rather than this icon.
  bool HostDrawsMenu() const { return FHostDrawsMenu; }

  bool Added() const { return FAdded; }
  const TRequests& Requests() const { return FRequests; }

  // Sends the current icon and tip: adds the icon first time, modifies it after.
  void Refresh();
  // A desktop notification from the icon, where a tray shows the icon; it
  // never waits for the user.
  void Notify(const QString& title, const QString& text,
              QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Critical);
  // Open LMenu or RMenu at a screen point; nothing when the menu is unset.
  void PopupLMenu(const QPoint& at);
  void PopupRMenu(const QPoint& at);

  // What a left click does instead of opening LMenu (showing or hiding the
  // owner, as desktops expect of a tray icon); empty: LMenu.
  void SetOnLeftClick(std::function<void()> handler) { FOnLeftClick = std::move(handler); }

  // What the notification area reports for a click on the icon: a left
  // click runs OnLeftClick when set; else a press of the left or right
  // button raises the owner and opens that button's menu at the cursor
  // (the right one only where the host does not draw it); anything else
  // (double click, middle button) does nothing.
  void WMTrayCallback(QSystemTrayIcon::ActivationReason reason);

  void SetTrayProbe(TTrayProbe probe);
  // While an added icon waits for a tray, PollForTray runs now and then.
  bool PollingForTray() const;
  void PollForTray();

 private:
  QWidget* FOwner;
  QSystemTrayIcon* FSystemIcon;
  QTimer* FTrayPoll;
  bool FAdded = false;
  QIcon FIcon;
  QPointer<QMenu> FLMenu;
  QPointer<QMenu> FRMenu;
  std::function<void()> FOnLeftClick;
  QString FTip;
  qint64 FShownIconKey = 0;
  TRequests FRequests;
  TTrayProbe FProbe;
  // Polls in a row that found a tray with the icon not docked into it.
  int FUndockedPolls = 0;
  bool FHostDrawsMenu = false;
};
