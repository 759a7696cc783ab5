// SPDX-License-Identifier: MIT
#include "app/ProgramEnd.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "app/ZDMain.h"
#include "ui/MessageBox.h"

TProgramEnd::TProgramEnd(QObject* parent) : QObject(parent) {}

TProgramEnd::~TProgramEnd() {
  Detach();
}

void TProgramEnd::Attach(TZDMainWindow* window) {
  Detach();
  FWindow = window;
  if (window == nullptr) return;
  FConnections.push_back(
      connect(window, &TZDMainWindow::Closed, this, &TProgramEnd::OnClosed, Qt::DirectConnection));
  if (FEnding) window->SaveAtEnd(TZDMainWindow::TReport::Quiet);
}

void TProgramEnd::Detach() {
  for (const QMetaObject::Connection& c : FConnections) disconnect(c);
  FConnections.clear();
  FWindow = nullptr;
}

void TProgramEnd::OnSignal(int signal) {
  std::fprintf(stderr, "Zindrel: ending on signal %d\n", signal);
  if (!FEnding) {
    FEnding = true;
    if (FWindow) FWindow->SaveAtEnd(TZDMainWindow::TReport::Quiet);
  }
  EndLoops();
}

void TProgramEnd::OnCommitData() {
  if (FEnding || !FWindow) return;
  FWindow->WMEndSession();
}

void TProgramEnd::OnClosed() {
  FEnding = true;
  if (FWindow) FWindow->SaveAtEnd(TZDMainWindow::TReport::Quiet);
  EndLoops();
}

// Boxes that code still running below a nested loop would open from here on
// are told on stderr instead; exit() then leaves every running loop, and any
// loop started later returns at once.
void TProgramEnd::EndLoops() {
  ZDMessageBox::SetPresenter(
      [](QWidget*, ZDMessageBox::TKind, const QString&, const QString& text) {
        std::fprintf(stderr, "Zindrel: %s\n", text.toLocal8Bit().constData());
      });
  QCoreApplication::exit(0);
}
