// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>
#include <string>

class QEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;

// What the menu's version command shows.
// (The caption is translated in the context "TVersionDialogWindow".)
inline constexpr char VersionDialogCaption[] =
    QT_TRANSLATE_NOOP("TVersionDialogWindow", "Zindrel - バージョン");
inline constexpr char AuthorURL[] = "https://zindrel.example.org/";
inline constexpr char AuthorEmail[] = "zindrel@example.org";

// The About dialog: the application's icon, the executable's description,
// version and copyright line, the web page and the e-mail address. It frees
// itself when it closes.
class TVersionDialogWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TVersionDialogWindow(QWidget* parent = nullptr);

  QLabel* Image_AppIcon;
  QLabel* Label_FileDescription;
  QFrame* Bevel;
  QLabel* Label_FileVersion;
  QLabel* Label_Web;
  QLabel* Label_Email;
  QLabel* Label_URL;
  QLabel* Label_EmailAddress;
  QPushButton* Button_Close;
  QLabel* Label_LegalCopyright;
  QLabel* Label_Caption1;
  QLabel* Label_Caption2;
  QLabel* Label_Caption3;

  void Button_CloseClick();
  void Label_URLClick();
  void Label_EmailAddressClick();

  // Sets a label's text and fits its width to it, as an auto-sized label.
  static void SetCaption(QLabel* label, const QString& text);
  // Widens the caption columns and the dialog where the font's texts need
  // more room than the designed 12-pixel font, so no text is cut off.
  void FitToTexts();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Esc does not close it: only the close button, the close box and the
  // window menu's close command do.
  void keyPressEvent(QKeyEvent* event) override;
};

// The running executable, even if its file has since been replaced.
inline constexpr char SelfExe[] = "/proc/self/exe";

// Builds, fills and shows the dialog modally for the executable at exeName
// and returns once it has closed. Throws EZDError when the executable's
// version block has no translation table; no dialog is shown then.
void ShowVersionDialog(QWidget* parent, const QString& caption, const QString& url,
                       const QString& email, const std::string& exeName = SelfExe);
// The menu's version command: the title "Zindrel - バージョン", the project's
// web page and address; an error is shown in the error box instead.
void ShowVersionDialog(QWidget* parent, const std::string& exeName = SelfExe);
