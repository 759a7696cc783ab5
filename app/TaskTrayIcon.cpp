// SPDX-License-Identifier: MIT
#include "app/TaskTrayIcon.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "ui/PlainText.h"

namespace {

// An icon with no image still takes its place in the tray, as an empty one.
const QIcon& BlankIcon() {
  static const QIcon blank = [] {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
  }();
  return blank;
}

// How often to look for a tray that was not there: a tray seldom starts
// after the program, so a slow poll costs nothing that matters.
constexpr int kTrayPollMs = 3000;

// An xembed icon that Qt has docked has a place on screen; a D-Bus icon
// never has one, but that road needs no poll (its tray is there at start or
// Qt never takes it).
bool IconDocked(const QSystemTrayIcon* icon) {
  return !icon->geometry().isEmpty();
}

// Qt's tray speaks StatusNotifierItem, and exports the menu, where the
// session bus has a watcher with a host when the icon is made; else XEmbed.
// The same question, asked once at the same time, tells which it took.
bool StatusNotifierHostRegistered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage ask = QDBusMessage::createMethodCall(
      QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  ask << QStringLiteral("org.kde.StatusNotifierWatcher")
      << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusMessage answer = bus.call(ask, QDBus::Block, 2000);
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return false;
  return answer.arguments().first().value<QDBusVariant>().variant().toBool();
}

}  // namespace

TTaskTrayIcon::TTaskTrayIcon(QWidget* owner)
    : QObject(owner),
      FOwner(owner),
      FSystemIcon(new QSystemTrayIcon(this)),
      FTrayPoll(new QTimer(this)),
      FProbe{[] { return QSystemTrayIcon::isSystemTrayAvailable(); },
             [this] { return IconDocked(FSystemIcon); }, StatusNotifierHostRegistered} {
  FHostDrawsMenu = FProbe.HostDrawsMenu();
  connect(FSystemIcon, &QSystemTrayIcon::activated, this, &TTaskTrayIcon::WMTrayCallback);
  FTrayPoll->setInterval(kTrayPollMs);
  connect(FTrayPoll, &QTimer::timeout, this, &TTaskTrayIcon::PollForTray);
}

void TTaskTrayIcon::Notify(const QString& title, const QString& text,
                           QSystemTrayIcon::MessageIcon icon) {
  if (FAdded && QSystemTrayIcon::isSystemTrayAvailable())
    FSystemIcon->showMessage(title, Qt::mightBeRichText(text) ? text.toHtmlEscaped() : text, icon);
}

TTaskTrayIcon::~TTaskTrayIcon() {
  if (FAdded) {
    ++FRequests.Delete;
    FSystemIcon->hide();
  }
}

void TTaskTrayIcon::SetIcon(const QIcon* value) {
  if (value == nullptr) {
    ++FRequests.Delete;
    FSystemIcon->hide();
    FTrayPoll->stop();
    FAdded = false;
    return;
  }
  ++FRequests.IconSets;
  FIcon = *value;
  Refresh();
}

void TTaskTrayIcon::SetTip(const QString& value) {
  ++FRequests.TipSets;
  const qsizetype nul = value.indexOf(QChar(0));
  FTip = nul >= 0 ? value.left(nul) : value;
  Refresh();
}

void TTaskTrayIcon::Refresh() {
  const QIcon& icon = FIcon.isNull() ? BlankIcon() : FIcon;
  if (icon.cacheKey() != FShownIconKey) {
    ++FRequests.IconPaints;
    FShownIconKey = icon.cacheKey();
    FSystemIcon->setIcon(icon);
  }
  // The tip names interfaces, which may look like markup.
  if (const QString tip = PlainRichText(FTip); FSystemIcon->toolTip() != tip)
    FSystemIcon->setToolTip(tip);
  if (FAdded) {
    ++FRequests.Modify;
    return;
  }
  ++FRequests.Add;
  FAdded = true;
  FSystemIcon->show();
  if (!FProbe.Available()) {
    FUndockedPolls = 0;
    FTrayPoll->start();
  }
}

bool TTaskTrayIcon::PollingForTray() const {
  return FTrayPoll->isActive();
}

void TTaskTrayIcon::PollForTray() {
  if (!FAdded || !FProbe.Available()) {
    FUndockedPolls = 0;
    return;
  }
  // Qt docks a shown icon as soon as a tray appears: showing it again would
  // take it out of the tray and dock it anew, under the user's pointer. A
  // Qt that leaves it undocked for a whole poll gets one hide and show (the
  // first poll may land between the tray's arrival and Qt's docking).
  if (!FProbe.Docked() && ++FUndockedPolls < 2) return;
  FTrayPoll->stop();
  if (FProbe.Docked()) return;
  ++FRequests.Redocks;
  FSystemIcon->hide();
  FSystemIcon->show();
}

void TTaskTrayIcon::PopupLMenu(const QPoint& at) {
  if (FLMenu) FLMenu->popup(at);
}

void TTaskTrayIcon::SetRMenu(QMenu* menu) {
  FRMenu = menu;
  // Exported as it is, and kept in step by Qt as its items change.
  if (FHostDrawsMenu) FSystemIcon->setContextMenu(menu);
}

void TTaskTrayIcon::SetTrayProbe(TTrayProbe probe) {
  FProbe = std::move(probe);
  if (FProbe.HostDrawsMenu) FHostDrawsMenu = FProbe.HostDrawsMenu();
}

void TTaskTrayIcon::PopupRMenu(const QPoint& at) {
  if (FRMenu) FRMenu->popup(at);
}

void TTaskTrayIcon::WMTrayCallback(QSystemTrayIcon::ActivationReason reason) {
  const QPoint cursor = QCursor::pos();
  if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context) return;
  // The host opens the exported menu beside the icon itself.
  if (reason == QSystemTrayIcon::Context && FHostDrawsMenu) return;
  if (reason == QSystemTrayIcon::Trigger && FOnLeftClick) {
    // A copy: the handler may replace this icon (and so destroy it).
    const std::function<void()> handler = FOnLeftClick;
    handler();
    return;
  }
  if (FOwner != nullptr && FOwner->isVisible()) {
    FOwner->raise();
    FOwner->activateWindow();
  }
  if (reason == QSystemTrayIcon::Trigger)
    PopupLMenu(cursor);
  else
    PopupRMenu(cursor);
}
