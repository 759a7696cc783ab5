// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ZDApplication.h"
#include "core/BmpReader.h"
#include "core/Error.h"
#include "ui/MessageBox.h"

namespace {

// What an event handler of the program might throw.
enum class TThrown { Error, Standard, Unknown };

// Throws on QEvent::User, and counts the events of type User + 1 it handles.
class TThrower : public QObject {
 public:
  explicit TThrower(TThrown what) : FWhat(what) {}
  int Handled = 0;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) {
      switch (FWhat) {
        case TThrown::Error:
          throw EZDError(kFileOpenMessage, {"/nowhere/skin.ini"});
        case TThrown::Standard:
          throw std::runtime_error("out of order");
        case TThrown::Unknown:
          throw 42;
      }
    }
    if (event->type() == QEvent::User + 1) {
      ++Handled;
      return true;
    }
    return QObject::event(event);
  }

 private:
  TThrown FWhat;
};

struct TEscapeCase {
  const char* Name;
  TThrown What;
  const char* Logged;  // the line on stderr
  int ExitCode;        // what the event loop returns
};

class EscapedError : public testing::TestWithParam<TEscapeCase> {};

// An error thrown through event delivery is never shown in a box from inside
// notify (that would nest an event loop there): it is told on stderr. An
// error the program knows leaves the loop running; anything else ends it.
TEST_P(EscapedError, IsLoggedWithoutABox) {
  const TEscapeCase& c = GetParam();
  int boxes = 0;
  const ZDMessageBox::TPresenter previous = ZDMessageBox::SetPresenter(
      [&](QWidget*, ZDMessageBox::TKind, const QString&, const QString&) { ++boxes; });
  TThrower thrower(c.What);
  TZDApplication::postEvent(&thrower, new QEvent(QEvent::User));
  if (c.ExitCode == 0) {
    // After the error: an event to deliver, then the end of the loop with 0.
    // (Where the error itself ends the loop, a later exit would overwrite
    // its code.)
    TZDApplication::postEvent(&thrower, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
    QMetaObject::invokeMethod(
        qApp, [] { TZDApplication::exit(0); }, Qt::QueuedConnection);
  }

  testing::internal::CaptureStderr();
  const int code = TZDApplication::exec();
  const std::string err = testing::internal::GetCapturedStderr();
  // A loop that ended at the error leaves the rest queued.
  TZDApplication::removePostedEvents(&thrower);
  TZDApplication::removePostedEvents(qApp);
  ZDMessageBox::SetPresenter(previous);

  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(err, std::string(c.Logged) + "\n");
  EXPECT_EQ(code, c.ExitCode);
  // Carrying on delivers what was queued after the error.
  if (c.ExitCode == 0) {
    EXPECT_EQ(thrower.Handled, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapedError,
    testing::Values(TEscapeCase{"ProgramError", TThrown::Error,
                                "Zindrel: ファイル /nowhere/skin.ini は開けません", 0},
                    TEscapeCase{"StandardError", TThrown::Standard, "Zindrel: out of order", 0},
                    TEscapeCase{"UnknownEndsTheLoop", TThrown::Unknown,
                                "Zindrel: an unknown error reached the event loop; ending",
                                EXIT_FAILURE}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

// The application object under test is the program's own, offscreen.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  TZDApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
