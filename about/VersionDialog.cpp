// SPDX-License-Identifier: MIT
#include "about/VersionDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QUrl>
#include <memory>

#include <algorithm>
#include <initializer_list>
#include "ui/MessageBox.h"

#include "core/Error.h"
#include "core/Version.h"
#include "ui/Translations.h"

namespace {

// Builds and runs the modal version dialog, with texts partly from the executable's version block
// and partly from the caller. The longer ShowVersionDialog creates the window, fills its value
// labels through SetCaption, calls FitToTexts and only then centres and runs it, since each step
// needs the result of the one before. The constructor sets the fixed captions at their designed
// pixel positions and leaves the value labels empty. The shorter overload supplies the default
// texts and turns an EZDError into an error box.
constexpr int ClientWidth = 337;
constexpr int ClientHeight = 97;
constexpr std::uint8_t FileDescriptionIndex = 2;
constexpr std::uint8_t FileVersionIndex = 3;
constexpr std::uint8_t LegalCopyrightIndex = 5;

// Sets the position only; the size follows when SetCaption fits the label to its text. The parent
// owns the label.
QLabel* MakeLabel(QWidget* parent, int left, int top) {
  auto* label = new QLabel(parent);
  label->move(left, top);
  return label;
}

// Right alignment lets a column of captions end at one edge: a box at x 48, 65 wide, ends at pixel
// 112, and its value starts at 120.
QLabel* MakeFixedLabel(QWidget* parent, QRect rect, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(rect);
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  return label;
}

// Whatever GetVersionString throws passes through to the caller, which has not shown the dialog
// yet.
QString ReadField(const std::string& exeName, std::uint8_t index) {
  std::string value;
  GetVersionString(exeName, index, value);
  return QString::fromStdString(value);
}

}  // namespace

TVersionDialogWindow::TVersionDialogWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("VersionDialogWindow"));
  // Closing, whichever way, frees the dialog.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(ClientWidth, ClientHeight);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);

  const QString family = QStringLiteral("ＭＳ Ｐゴシック");
  // The substitution table belongs to the whole process, so the list is added only while the
  // family has none; a second dialog does not add it again.
  if (QFont::substitutes(family).isEmpty()) {
    QFont::insertSubstitutions(family, {QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"),
                                        QStringLiteral("Noto Sans CJK JP")});
  }
  QFont font(family);
  // Pixels, not points, keep the text in scale with the pixel coordinates below.
  font.setPixelSize(12);
  setFont(font);

  Image_AppIcon = new QLabel(this);
  Image_AppIcon->setGeometry(12, 12, 32, 32);
  Label_FileDescription = MakeLabel(this, 120, 8);
  Bevel = new QFrame(this);
  Bevel->setFrameShape(QFrame::HLine);
  Bevel->setFrameShadow(QFrame::Sunken);
  Bevel->setGeometry(8, 56, 321, 2);
  Label_FileVersion = MakeLabel(this, 120, 24);
  Label_Web = MakeFixedLabel(this, {8, 64, 41, 12}, tr("Web :"));
  Label_Email = MakeFixedLabel(this, {8, 80, 41, 12}, tr("E-mail :"));
  Label_URL = MakeLabel(this, 56, 64);
  Label_EmailAddress = MakeLabel(this, 56, 80);
  Button_Close = new QPushButton(tr("閉じる(&C)"), this);
  Button_Close->setGeometry(256, 8, 75, 25);
  Label_LegalCopyright = MakeLabel(this, 120, 40);
  Label_Caption1 = MakeFixedLabel(this, {48, 8, 65, 12}, tr("説明 :"));
  Label_Caption2 = MakeFixedLabel(this, {48, 24, 65, 12}, tr("バージョン :"));
  Label_Caption3 = MakeFixedLabel(this, {48, 40, 65, 12}, tr("著作権 :"));

  Image_AppIcon->setObjectName(QStringLiteral("Image_AppIcon"));
  Label_FileDescription->setObjectName(QStringLiteral("Label_FileDescription"));
  Label_FileVersion->setObjectName(QStringLiteral("Label_FileVersion"));
  Label_LegalCopyright->setObjectName(QStringLiteral("Label_LegalCopyright"));
  Label_URL->setObjectName(QStringLiteral("Label_URL"));
  Label_EmailAddress->setObjectName(QStringLiteral("Label_EmailAddress"));
  Button_Close->setObjectName(QStringLiteral("Button_Close"));

  // Only the cursor marks the two as clickable; font and colour stay plain.
  for (QLabel* link : {Label_URL, Label_EmailAddress}) {
    link->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter picks the clicks out of the label's mouse
    // events.
    link->installEventFilter(this);
  }
  Button_Close->setDefault(true);
  Button_Close->setFocus();
  connect(Button_Close, &QPushButton::clicked, this, &TVersionDialogWindow::Button_CloseClick);
}

void TVersionDialogWindow::SetCaption(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}

void TVersionDialogWindow::FitToTexts() {
  // The largest shortfall in a column, never below 0, so a column never shrinks: needs of 60, 70
  // and 40 against widths of 65 give 5.
  auto extra = [](std::initializer_list<QLabel*> labels) {
    int more = 0;
    for (QLabel* label : labels) more = std::max(more, label->sizeHint().width() - label->width());
    return more;
  };
  auto widen = [](QLabel* label, int more) {
    label->resize(label->width() + more, label->height());
  };
  auto shift = [](QWidget* widget, int more) { widget->move(widget->x() + more, widget->y()); };

  // Measured before any label is widened, as widening changes the result. The whole column grows
  // by one amount and its values move by the same, which keeps the right edges in line and the gap
  // unchanged.
  const int captions = extra({Label_Caption1, Label_Caption2, Label_Caption3});
  for (QLabel* label : {Label_Caption1, Label_Caption2, Label_Caption3}) widen(label, captions);
  for (QLabel* label : {Label_FileDescription, Label_FileVersion, Label_LegalCopyright})
    shift(label, captions);
  const int web = extra({Label_Web, Label_Email});
  for (QLabel* label : {Label_Web, Label_Email}) widen(label, web);
  for (QLabel* label : {Label_URL, Label_EmailAddress}) shift(label, web);

  // The close button keeps clear of the two values beside it.
  const int beside =
      std::max(Label_FileDescription->geometry().right(), Label_FileVersion->geometry().right()) +
      9;
  Button_Close->move(std::max({Button_Close->x(), Button_Close->x() + captions, beside}),
                     Button_Close->y());
  // The designed width is the minimum: an unmoved button ends at 331, and the margin of 6 gives
  // exactly 337. A button at 288 gives 369.
  int width = ClientWidth;
  for (QWidget* widget : std::initializer_list<QWidget*>{Button_Close, Label_LegalCopyright,
                                                         Label_URL, Label_EmailAddress})
    width = std::max(width, widget->geometry().right() + 1 + 6);
  Bevel->resize(width - 16, Bevel->height());
  setFixedSize(width, ClientHeight);
}

void TVersionDialogWindow::Button_CloseClick() {
  close();
}

void TVersionDialogWindow::Label_URLClick() {
  QDesktopServices::openUrl(QUrl(Label_URL->text()));
}

void TVersionDialogWindow::Label_EmailAddressClick() {
  QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + Label_EmailAddress->text()));
}

// Qt sends the release to the widget that took the press, even if the pointer has left it, so the
// rectangle test drops a press that was dragged away. Events not handled here go on to the base
// class.
bool TVersionDialogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    auto* label = qobject_cast<QLabel*>(watched);
    // A click is a left release over the label, as with a button.
    if (label && mouse->button() == Qt::LeftButton &&
        label->rect().contains(mouse->position().toPoint())) {
      if (label == Label_URL) Label_URLClick();
      if (label == Label_EmailAddress) Label_EmailAddressClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TVersionDialogWindow::keyPressEvent(QKeyEvent* event) {
  // QDialog would answer this key with reject(). Other keys still reach it, so Enter presses the
  // default button.
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ShowVersionDialog(QWidget* parent, const QString& caption, const QString& url,
                       const QString& email, const std::string& exeName) {
  // Held until it runs: a failed read frees it and shows nothing.
  auto dialog = std::make_unique<TVersionDialogWindow>(parent);
  dialog->setWindowTitle(caption);
  dialog->Image_AppIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  TVersionDialogWindow::SetCaption(dialog->Label_FileDescription,
                                   ReadField(exeName, FileDescriptionIndex));
  TVersionDialogWindow::SetCaption(dialog->Label_FileVersion, ReadField(exeName, FileVersionIndex));
  TVersionDialogWindow::SetCaption(dialog->Label_LegalCopyright,
                                   ReadField(exeName, LegalCopyrightIndex));
  TVersionDialogWindow::SetCaption(dialog->Label_URL, url);
  TVersionDialogWindow::SetCaption(dialog->Label_EmailAddress, email);
  // Needs all the texts in place, and must come before the centring, which uses the final size.
  dialog->FitToTexts();

  QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // On a free area of 1920 x 1040 at the origin the centre is (959, 519), so a dialog of 337 x
    // 97 goes to (791, 471).
    dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
  }
  // exec() deletes the dialog on return, as it is set to be freed on close.
  dialog.release()->exec();
}

void ShowVersionDialog(QWidget* parent, const std::string& exeName) {
  try {
    // QT_TRANSLATE_NOOP only marks the caption; the lookup happens here, in the same context.
    ShowVersionDialog(parent,
                      QCoreApplication::translate("TVersionDialogWindow", VersionDialogCaption),
                      QString::fromUtf8(AuthorURL), QString::fromUtf8(AuthorEmail), exeName);
  } catch (const EZDError& e) {
    ZDMessageBox::ShowError(parent, ErrorText(e));
  }
}
