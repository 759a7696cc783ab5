// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QString>
#include <string>

// The application object: an error that escapes an event handler is told on
// stderr and the program goes on; one that is not even an std::exception ends
// the event loop with EXIT_FAILURE.
class TZDApplication : public QApplication {
  Q_OBJECT

 public:
  TZDApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The program's icon, compiled into it (empty where none was built in).
QIcon ZindrelAppIcon();

// The whole program: the statistics library started, the meter window run
// until it closes or a termination signal arrives, the library finalised,
// the window destroyed (which writes the settings).
int RunZindrel(int argc, char** argv);
