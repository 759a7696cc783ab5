// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

// Every message box of the program goes through here, so that widget tests
// can answer them without a box blocking the test.
namespace ZDMessageBox {

// Plain is a box with an OK button and no icon.
enum class TKind { Error, Information, Warning, Plain };

// Shows a box; the default presenter is QMessageBox, modal to parent.
using TPresenter =
    std::function<void(QWidget* parent, TKind kind, const QString& title, const QString& text)>;

// Where a box for parent goes: over the parent once it shows (Qt centres it
// there); before that (an error at start), in the middle of the parent's
// screen, rather than wherever the window manager puts a box of no parent.
inline void PlaceOnParentsScreen(QDialog& box, const QWidget* parent) {
  if (parent == nullptr || parent->isVisible()) return;
  const QScreen* screen = QGuiApplication::screenAt(parent->geometry().center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  box.adjustSize();
  QRect placed(QPoint(), box.size());
  placed.moveCenter(screen->availableGeometry().center());
  box.move(placed.topLeft());
}

inline TPresenter& Presenter() {
  static TPresenter presenter = [](QWidget* parent, TKind kind, const QString& title,
                                   const QString& text) {
    const QMessageBox::Icon icon = kind == TKind::Error         ? QMessageBox::Critical
                                   : kind == TKind::Warning     ? QMessageBox::Warning
                                   : kind == TKind::Information ? QMessageBox::Information
                                                                : QMessageBox::NoIcon;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Messages carry file and interface names, shown as they are.
    box.setTextFormat(Qt::PlainText);
    PlaceOnParentsScreen(box, parent);
    box.exec();
  };
  return presenter;
}

// Replaces the presenter (tests record instead of showing); returns the old one.
inline TPresenter SetPresenter(TPresenter presenter) {
  return std::exchange(Presenter(), std::move(presenter));
}

inline void Show(QWidget* parent, TKind kind, const QString& title, const QString& text) {
  Presenter()(parent, kind, title, text);
}

// An error that reached the program's top level: a box titled "Zindrel".
inline void ShowError(QWidget* parent, const QString& text) {
  Show(parent, TKind::Error, QStringLiteral("Zindrel"), text);
}

}  // namespace ZDMessageBox
