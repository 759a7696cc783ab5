// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <vector>

class TZDMainWindow;

// Every way the program ends meets here: a termination signal (SIGTERM,
// SIGHUP, SIGINT), the session manager's commit-data request, the window
// closing. An end saves once, through the window's SaveAtEnd, reporting a
// failure without waiting for anyone, and then leaves every event loop: the
// main one and the nested ones of any open message box or dialog, so the
// process ends whatever is open.
//
// The window is attached once it exists and detached before it goes; without
// one every handler does nothing but end the loops.
class TProgramEnd : public QObject {
  Q_OBJECT

 public:
  explicit TProgramEnd(QObject* parent = nullptr);
  ~TProgramEnd() override;

  // Connects the window's Closed. A termination signal that came while the
  // window was being made (its start-up boxes run event loops) ends the run
  // here: the window saves at once, now that its settings were read.
  void Attach(TZDMainWindow* window);
  // Nothing reaches the window from here on.
  void Detach();

  // Whether an end was asked for; the main loop must then not be entered.
  bool Ending() const { return FEnding; }

  // A termination signal arrived: save once, end every event loop. A second
  // signal ends the loops again (a box may have opened since).
  void OnSignal(int signal);
  // The session asks its programs to save (log out, or a checkpoint): the
  // window saves and goes on; once ending, nothing.
  void OnCommitData();
  // The window was closed (Exit, the window manager, the session's end).
  void OnClosed();

 private:
  void EndLoops();

  QPointer<TZDMainWindow> FWindow;
  std::vector<QMetaObject::Connection> FConnections;
  bool FEnding = false;
};
