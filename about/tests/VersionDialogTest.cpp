// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "about/VersionDialog.h"
#include "ui/MessageBox.h"

namespace {

// Stands in for the desktop's handler of web and mail addresses.
class TUrlRecorder : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> Urls;

 public slots:
  // Has to stay a slot of this name, since setUrlHandler is given it as the string "Open".
  void Open(const QUrl& url) { Urls.push_back(url); }
};

// Runs whileOpen on the modal dialog once show() has it up, then closes it
// with its close button. A watchdog closes any dialog left open, so a fault
// fails the test instead of hanging it.
class TDialogDriver {
 public:
  // Create the driver before showing the dialog: ShowVersionDialog blocks in exec(), and these
  // timers then run in the dialog's own event loop.
  explicit TDialogDriver(std::function<void(TVersionDialogWindow&)> whileOpen)
      : FWhileOpen(std::move(whileOpen)) {
    FPoll.setInterval(5);
    QObject::connect(&FPoll, &QTimer::timeout, [this] {
      // The cast gives null for no modal widget or one of another type; polling then simply goes
      // on.
      auto* dialog = qobject_cast<TVersionDialogWindow*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      // Stopped before whileOpen, which may run an event loop itself; a further tick there would
      // enter this handler again for the same dialog.
      FPoll.stop();
      Dialogs.push_back(dialog);
      if (FWhileOpen) FWhileOpen(*dialog);
      // whileOpen may already have closed it.
      if (dialog->isVisible()) dialog->Button_Close->click();
    });
    FPoll.start();
    FWatchdog.setSingleShot(true);
    QObject::connect(&FWatchdog, &QTimer::timeout, [] {
      ADD_FAILURE() << "the dialog was left open";
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    // Counts 10 seconds from construction for the whole test; Rearm does not restart it. Closing
    // the modal widget lets the blocked exec() return.
    FWatchdog.start(10000);
  }
  // Watches for the next dialog.
  void Rearm() { FPoll.start(); }

  // A QPointer turns null when its dialog is deleted, which is how the tests see that one was
  // freed.
  std::vector<QPointer<TVersionDialogWindow>> Dialogs;

 private:
  // May be empty: the dialog is then only recorded and closed.
  std::function<void(TVersionDialogWindow&)> FWhileOpen;
  QTimer FPoll;
  QTimer FWatchdog;
};

// Sends both events straight to the widget, at its centre, and returns after they are handled. The
// release reports no button as still held, as a real one would.
void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
  const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
  const QPointF global = widget->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

int OpenVersionDialogs() {
  // A closed dialog may still be waiting for its deferred deletion. Carrying that out first leaves
  // only dialogs that were not freed, and allWidgets() finds those even when hidden.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int n = 0;
  for (QWidget* w : QApplication::allWidgets())
    n += qobject_cast<TVersionDialogWindow*>(w) != nullptr;
  return n;
}

const QString Url = QString::fromUtf8(AuthorURL);
const QString Email = QString::fromUtf8(AuthorEmail);
// The untranslated source text: the overload that takes a caption uses it as given.
const QString Caption = QString::fromUtf8(VersionDialogCaption);

TEST(VersionDialog, ShowsTheRunningExecutablesVersionAndTheGivenTexts) {
  // The checks run while the dialog is open, because it is gone once ShowVersionDialog returns.
  // With no executable named, the values come from the test program's own version block.
  TDialogDriver driver([](TVersionDialogWindow& d) {
    EXPECT_TRUE(d.isModal());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Zindrel - バージョン"));
    EXPECT_EQ(d.Label_FileDescription->text(), QStringLiteral("Zindrel"));
    EXPECT_EQ(d.Label_FileVersion->text(), QStringLiteral("1.0.4.0"));
    EXPECT_TRUE(d.Label_LegalCopyright->text().startsWith(QStringLiteral("Copyright")));
    EXPECT_TRUE(d.Label_LegalCopyright->text().endsWith(QStringLiteral("MIT License")))
        << d.Label_LegalCopyright->text().toStdString();
    // Exactly the texts passed in, nothing added.
    EXPECT_EQ(d.Label_URL->text(), QStringLiteral("https://zindrel.example.org/"));
    EXPECT_EQ(d.Label_EmailAddress->text(), QStringLiteral("zindrel@example.org"));
    EXPECT_EQ(d.Label_URL->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(d.Label_EmailAddress->cursor().shape(), Qt::PointingHandCursor);

    EXPECT_EQ(d.Label_Caption1->text(), QStringLiteral("説明 :"));
    EXPECT_EQ(d.Label_Caption2->text(), QStringLiteral("バージョン :"));
    EXPECT_EQ(d.Label_Caption3->text(), QStringLiteral("著作権 :"));
    EXPECT_EQ(d.Label_Web->text(), QStringLiteral("Web :"));
    EXPECT_EQ(d.Label_Email->text(), QStringLiteral("E-mail :"));
    EXPECT_EQ(d.Button_Close->text(), QStringLiteral("閉じる(&C)"));
    EXPECT_EQ(d.focusWidget(), d.Button_Close);  // first in the tab order
    // The designed layout, widened where this font's texts need more room:
    // every text shows whole, inside the dialog, and nothing overlaps.
    EXPECT_GE(d.width(), 337);
    EXPECT_EQ(d.height(), 97);
    EXPECT_EQ(d.Button_Close->size(), QSize(75, 25));
    EXPECT_EQ(d.Bevel->geometry().left(), 8);
    EXPECT_EQ(d.Bevel->width(), d.width() - 16);
    const QRect inside = d.rect();
    for (QLabel* label : d.findChildren<QLabel*>()) {
      if (label == d.Image_AppIcon) continue;
      // A label narrower than its size hint would cut its text off.
      EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
      EXPECT_TRUE(inside.contains(label->geometry())) << label->objectName().toStdString();
    }
    EXPECT_LT(d.Label_Caption2->geometry().right(), d.Label_FileVersion->x());
    EXPECT_LT(d.Label_FileVersion->geometry().right(), d.Button_Close->x());
    EXPECT_LT(d.Label_Email->geometry().right(), d.Label_EmailAddress->x());
    // The icon is the application's, at 32 x 32.
    const QPixmap icon = d.Image_AppIcon->pixmap();
    // Returns from this lambda only, so the driver still closes the dialog after a failure.
    ASSERT_FALSE(icon.isNull());
    // main() makes the application's icon plain red, so the centre pixel tells whose icon this is.
    EXPECT_EQ(icon.toImage().pixelColor(16, 16), QColor(Qt::red));
  });
  ShowVersionDialog(nullptr, Caption, Url, Email);
  ASSERT_EQ(driver.Dialogs.size(), 1u);
  EXPECT_TRUE(driver.Dialogs[0].isNull()) << "the dialog is freed once it has closed";
}

// Only the close button, the close box and the window menu close it.
TEST(VersionDialog, EscDoesNotCloseIt) {
  bool openAfterEsc = false;
  TDialogDriver driver([&](TVersionDialogWindow& d) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &esc);
    // Lets anything the key may have posted take effect before the visibility is read.
    QCoreApplication::processEvents();
    openAfterEsc = d.isVisible();
  });
  ShowVersionDialog(nullptr, Caption, Url, Email);
  EXPECT_TRUE(openAfterEsc);
  EXPECT_EQ(OpenVersionDialogs(), 0);
}

TEST(VersionDialog, OpeningTwiceGivesTwoFreshDialogs) {
  std::vector<QString> urls;
  TDialogDriver second([&](TVersionDialogWindow& d) { urls.push_back(d.Label_URL->text()); });
  ShowVersionDialog(nullptr, Caption, QStringLiteral("https://a.example.org/"), Email);
  EXPECT_EQ(OpenVersionDialogs(), 0);
  // The poll stopped at the first dialog. Without this, nothing would close the second until the
  // watchdog did, and the test would fail.
  second.Rearm();
  ShowVersionDialog(nullptr, Caption, QStringLiteral("https://b.example.org/"), Email);
  EXPECT_EQ(OpenVersionDialogs(), 0);
  ASSERT_EQ(second.Dialogs.size(), 2u);
  EXPECT_TRUE(second.Dialogs[0].isNull());
  EXPECT_TRUE(second.Dialogs[1].isNull());
  EXPECT_EQ(urls, (std::vector<QString>{QStringLiteral("https://a.example.org/"),
                                        QStringLiteral("https://b.example.org/")}));
}

TEST(VersionDialog, ClicksHandTheDesktopExactlyTheUrlAndTheMailto) {
  TUrlRecorder recorder;
  // The handler table is global to the program; with these entries the clicks reach the recorder
  // and start no browser or mail program.
  for (const char* scheme : {"http", "https", "mailto"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "Open");
  TDialogDriver driver([](TVersionDialogWindow& d) {
    Click(d.Label_Web);                   // the caption is not a link
    Click(d.Label_URL, Qt::RightButton);  // only the left button clicks
    Click(d.Label_URL);
    Click(d.Label_EmailAddress);
  });
  ShowVersionDialog(nullptr);
  // Removed before the local recorder goes out of scope.
  for (const char* scheme : {"http", "https", "mailto"})
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

  // Four clicks, two addresses: the caption and the right button must add nothing. The fatal check
  // also guards the indexing below.
  ASSERT_EQ(recorder.Urls.size(), 2u);
  EXPECT_EQ(recorder.Urls[0].toString(), QStringLiteral("https://zindrel.example.org/"));
  EXPECT_EQ(recorder.Urls[1].toString(), QStringLiteral("mailto:zindrel@example.org"));
}

TEST(VersionDialog, TheMeterKeepsTickingBehindTheDialog) {
  int ticks = 0;
  QTimer meter;
  // This timer belongs to the same thread as the dialog, so it fires only while an event loop is
  // running.
  QObject::connect(&meter, &QTimer::timeout, [&] { ++ticks; });
  meter.start(1);
  TDialogDriver driver([&](TVersionDialogWindow&) {
    const int before = ticks;
    // Wait inside the dialog's own loop; the meter's timer must go on.
    QEventLoop wait;
    QTimer::singleShot(50, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_GT(ticks, before);
  });
  ShowVersionDialog(nullptr);
  EXPECT_EQ(driver.Dialogs.size(), 1u);
}

class VersionDialogFiles : public testing::Test {
 protected:
  void SetUp() override {
    // Error boxes are recorded instead of shown, so none waits for a user. The lambda holds this
    // fixture, hence TearDown must put the previous presenter back.
    FOld = ZDMessageBox::SetPresenter(
        [this](QWidget*, ZDMessageBox::TKind kind, const QString& title, const QString& text) {
          Boxes.push_back({kind, title, text});
        });
  }
  void TearDown() override { ZDMessageBox::SetPresenter(FOld); }

  struct TBox {
    ZDMessageBox::TKind Kind;
    QString Title, Text;
  };
  std::vector<TBox> Boxes;

 private:
  ZDMessageBox::TPresenter FOld;
};

TEST_F(VersionDialogFiles, NoTranslationTableShowsTheErrorAndNoDialog) {
  TDialogDriver driver(nullptr);
  // The macro has to be a string literal, as it is joined to the file name at compile time.
  ShowVersionDialog(nullptr, ZINDREL_VERSION_DATA "/NoTranslation.elf");
  EXPECT_TRUE(driver.Dialogs.empty());
  EXPECT_EQ(OpenVersionDialogs(), 0);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Kind, ZDMessageBox::TKind::Error);
  EXPECT_EQ(Boxes[0].Title, QStringLiteral("Zindrel"));
  EXPECT_EQ(Boxes[0].Text, QStringLiteral("情報の取得に失敗しました"));
}

TEST_F(VersionDialogFiles, NoVersionBlockShowsEmptyLabels) {
  const std::string path = (std::filesystem::path(testing::TempDir()) / "zindrel_plain").string();
  // The temporary stream closes the file at the end of this statement, so it is complete before it
  // is read.
  std::ofstream(path) << "#!/bin/sh\n";
  // Unlike a block that lacks its translation table, a file without any block is no error: the
  // dialog opens with its three version values empty.
  TDialogDriver driver([](TVersionDialogWindow& d) {
    EXPECT_EQ(d.Label_FileDescription->text(), QString());
    EXPECT_EQ(d.Label_FileVersion->text(), QString());
    EXPECT_EQ(d.Label_LegalCopyright->text(), QString());
    EXPECT_EQ(d.Label_URL->text(), Url);
  });
  ShowVersionDialog(nullptr, path);
  EXPECT_EQ(driver.Dialogs.size(), 1u);
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is created, which reads it. A platform already chosen in the
  // environment is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QPixmap icon(32, 32);
  icon.fill(Qt::red);
  QApplication::setWindowIcon(QIcon(icon));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "VersionDialogTest.moc"
