#pragma once

#include <QMessageBox>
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

inline TPresenter& Presenter() {
  static TPresenter presenter = [](QWidget* parent, TKind kind, const QString& title,
                                   const QString& text) {
    switch (kind) {
      case TKind::Error:
        QMessageBox::critical(parent, title, text);
        break;
      case TKind::Warning:
        QMessageBox::warning(parent, title, text);
        break;
      case TKind::Information:
        QMessageBox::information(parent, title, text);
        break;
      case TKind::Plain: {
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
        box.exec();
        break;
      }
    }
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
