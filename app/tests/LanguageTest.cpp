// SPDX-License-Identifier: MIT
// Every text the user meets, in both languages: the menu, both dialogs and
// the error paths, and no text cut off by the dialogs' layouts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "about/VersionDialog.h"
#include "app/MeterMenu.h"
#include "app/ZDMain.h"
#include "app/tests/MeterFolder.h"
#include "appsview/AppsWindow.h"
#include "history/TrafficHistory.h"
#include "historyview/HistoryWindow.h"
#include "ifmeter/ifmeter_fake.h"
#include "options/ZDOption.h"
#include "ui/MessageBox.h"
#include "ui/Translations.h"

namespace fs = std::filesystem;

namespace {

// Builds the program's real windows and dialogs once per language and compares what they show with
// pairs of expected texts, of which Pick takes the half for the language under test. SetUp swaps
// the message box presenter for one that records into Boxes, so an error path leaves a record to
// compare instead of a box waiting for a click. Settings and broken skins are written to the meter
// folder first, then a window is made from them, then OnlyError takes the one box that resulted.
// Layout checks need the dialog shown, as widths are settled only then.
struct TText {
  const char* Ja;
  const char* En;
};

// A message box as the presenter received it. The member order matters, because the presenter
// fills it with a plain brace list.
struct TBox {
  ZDMessageBox::TKind Kind;
  QString Title, Text;
};

class Language : public testing::TestWithParam<QString>, protected TMeterFolder {
 protected:
  // The presenter is in place before a test makes its first window, so errors raised while a
  // window is being built are recorded too.
  void SetUp() override {
    ASSERT_TRUE(MakeMeterFolder());
    FOld = ZDMessageBox::SetPresenter(
        [this](QWidget*, ZDMessageBox::TKind kind, const QString& title, const QString& text) {
          Boxes.push_back({kind, title, text});
        });
    // Comes before any window exists, so the texts a constructor sets are already looked up in the
    // tested language.
    UseLanguage(GetParam());
  }
  // Language and presenter belong to the whole process, not to the fixture. The presenter also
  // captures this, so leaving it installed would have a later box write into a destroyed fixture.
  void TearDown() override {
    ClearLanguage();
    ZDMessageBox::SetPresenter(FOld);
    Ifmeter_Finalize();
  }

  bool English() const { return GetParam() == kLanguageEnglish; }
  // Whatever is not English counts as Japanese. The literals hold UTF-8 bytes, hence fromUtf8.
  QString Pick(const TText& text) const { return QString::fromUtf8(English() ? text.En : text.Ja); }
  // A text with its one "%1" filled.
  QString Pick(const TText& text, const std::string& arg) const {
    // Plain replacement rather than QString::arg: "Cannot open the file %1." with "/x/skin.ini"
    // gives "Cannot open the file /x/skin.ini.", and a text without the mark comes back unchanged.
    return Pick(text).replace(QStringLiteral("%1"), QString::fromStdString(arg));
  }
  // Replaces the whole settings file. The temporary stream is closed at the end of the statement,
  // so the text is on disk before a window reads it.
  void WriteSettings(const std::string& text) const { std::ofstream(SettingsPath) << text; }
  std::unique_ptr<TZDMainWindow> Make() const {
    // Tests that need particular settings call WriteSettings before this.
    return std::make_unique<TZDMainWindow>(TAppPaths{ExeDir, SettingsPath});
  }
  // A copy of the default skin whose skin.ini has one text replaced (a key
  // put first in its section is the one read).
  void CopySkinWith(const std::string& name, const std::string& from, const std::string& to) {
    // Without an overwrite option the copy throws on files that already exist, so each call within
    // a test needs a new skin name.
    fs::copy(ExeDir + "/skin/default", ExeDir + "/skin/" + name, fs::copy_options::recursive);
    const std::string ini = ExeDir + "/skin/" + name + "/skin.ini";
    std::ifstream in(ini);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards the replace below, which would throw on npos. The assertion leaves only this helper;
    // the calling test runs on, already marked as failed.
    ASSERT_NE(text.find(from), std::string::npos);
    // Only the first occurrence changes. Replacing "[Incoming]" by
    // "[Incoming]\nGraph_Height=70000" thus puts the new key ahead of the section's own one.
    text.replace(text.find(from), from.size(), to);
    std::ofstream(ini, std::ios::trunc) << text;
  }
  // The one error box shown since the last call.
  QString OnlyError() {
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. With no box recorded the result is an empty text, which fails the caller's comparison
    // as well.
    EXPECT_EQ(Boxes.size(), 1u);
    QString text;
    if (!Boxes.empty()) {
      EXPECT_EQ(Boxes[0].Kind, ZDMessageBox::TKind::Error);
      EXPECT_EQ(Boxes[0].Title, QStringLiteral("Zindrel"));
      text = Boxes[0].Text;
    }
    // Emptying the list lets one test walk through several error paths, each call counting only
    // the boxes that came after the one before.
    Boxes.clear();
    return text;
  }

  // Recorded boxes, oldest first. The presenter only appends; OnlyError and the tests clear.
  std::vector<TBox> Boxes;

 private:
  // The presenter found at SetUp, put back by TearDown.
  ZDMessageBox::TPresenter FOld;
};

// Runs check on the next modal dialog once it shows, then closes it.
void OnNextModal(std::function<void(QWidget&)> check) {
  // Call this before opening the dialog: opening it blocks in an event loop of its own, and the
  // timer does its work from inside that loop. The timer has no parent and frees itself once it
  // has found a dialog.
  auto* poll = new QTimer;
  poll->setInterval(5);
  // Both captures are copies, because the timer fires after this function has returned. What check
  // itself refers to must still be alive then.
  QObject::connect(poll, &QTimer::timeout, [poll, check] {
    QWidget* modal = QApplication::activeModalWidget();
    // Nothing modal yet, or not on screen yet: the timer keeps running and looks again 5 ms later.
    if (modal == nullptr || !modal->isVisible()) return;
    // Stopped before check runs, so that a check which processes events cannot be entered a second
    // time by the next tick.
    poll->stop();
    poll->deleteLater();
    check(*modal);
    // Reached even when an ASSERT inside check fails, since that returns only from check. Without
    // the close the dialog would go on waiting and the test would hang.
    modal->close();
  });
  poll->start();
}

// No label, button, group title or tab shows less than its whole text.
void ExpectNothingClipped(QWidget& dialog) {
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    // A wrapping label may rightly be narrower than its size hint, as its text goes on to further
    // lines. Widgets on a tab page that is not current are not visible to the dialog either, so
    // callers visit each page in turn.
    if (!label->isVisibleTo(&dialog) || label->wordWrap() || label->text().isEmpty()) continue;
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
  }
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(&dialog) || button->text().isEmpty()) continue;
    // The text and a little margin (the style's minimum width aside).
    const int text = button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&'));
    // A radio button also needs room for its round mark. A text 40 pixels wide asks for 60 there,
    // but for 48 on any other button.
    const int extra = qobject_cast<QRadioButton*>(button) ? 20 : 8;
    EXPECT_GE(button->width(), text + extra) << button->text().toStdString();
  }
  for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
    if (!group->isVisibleTo(&dialog)) continue;
    const int title = group->fontMetrics().horizontalAdvance(group->title());
    // The title is drawn into the frame, so the box has to be somewhat wider than the bare text.
    EXPECT_GE(group->width(), title + 16) << group->title().toStdString();
  }
  for (QTabBar* tabs : dialog.findChildren<QTabBar*>()) {
    for (int i = 0; i < tabs->count(); ++i) {
      const int text = tabs->fontMetrics().horizontalAdvance(tabs->tabText(i));
      // Strictly wider: a tab exactly as wide as its text would leave no margin at all.
      EXPECT_GT(tabs->tabRect(i).width(), text) << tabs->tabText(i).toStdString();
    }
  }
  for (QComboBox* combo : dialog.findChildren<QComboBox*>()) {
    // An empty list has no text to cut off, and one on a hidden page has no settled width.
    if (combo->count() > 0 && combo->isVisibleTo(&dialog)) {
      EXPECT_GE(combo->width(), combo->minimumSizeHint().width());
    }
  }
}

TEST_P(Language, TheMenuSpeaksIt) {
  auto window = Make();
  // The expected texts include the "&" marks, so moving an accelerator fails here just as a
  // changed word does.
  const std::vector<std::pair<QAction*, TText>> rows = {
      {window->PopupMenu()->MI_StayOnTop, {"常に手前に表示(&A)", "Always on &Top"}},
      {window->PopupMenu()->MI_FixPosition, {"位置を固定する(&F)", "Lock &Position"}},
      {window->PopupMenu()->MI_Zoom->menuAction(), {"拡大(&Z)", "&Zoom"}},
      {window->PopupMenu()->MI_ZoomItems->actions()[0], {"100 %(&1)", "&100%"}},
      {window->PopupMenu()->MI_ZoomItems->actions()[1], {"200 %(&2)", "&200%"}},
      {window->PopupMenu()->MI_ZoomItems->actions()[2], {"300 %(&3)", "&300%"}},
      {window->PopupMenu()->MI_ZoomItems->actions()[3], {"400 %(&4)", "&400%"}},
      {window->PopupMenu()->MI_Autostart, {"ログイン時に起動(&L)", "Start at &Login"}},
      {window->PopupMenu()->MI_Option, {"オプション(&O)...", "&Options..."}},
      {window->PopupMenu()->MI_History, {"通信量の履歴(&H)...", "Traffic &History..."}},
      {window->PopupMenu()->MI_Apps, {"通信中のアプリ(&P)...", "Apps &Using the Network..."}},
      {window->PopupMenu()->MI_Version, {"バージョン(&V)...", "&About Zindrel..."}},
      {window->PopupMenu()->MI_Show, {"表示(&R)", "&Show Meter"}},
      {window->PopupMenu()->MI_Minimize, {"最小化(&N)", "Mi&nimize to Tray"}},
      {window->PopupMenu()->MI_Exit, {"終了(&X)", "&Quit"}},
  };
  for (const auto& [action, text] : rows) EXPECT_EQ(action->text(), Pick(text));
  // Building the window must not have raised an error on the way.
  EXPECT_TRUE(Boxes.empty());
}

// Within each menu (the meter's, the tray's, and their submenus) every item
// has a key of its own, so that one key press picks one item.
TEST_P(Language, EveryMenusAcceleratorsAreUnique) {
  auto window = Make();
  QList<QMenu*> menus = window->findChildren<QMenu*>();
  // Added by hand so that the meter's menu is covered even if it is no child of the window. Should
  // it be in the list twice, it is merely checked twice.
  menus << window->PopupMenu();
  for (QMenu* menu : menus) {
    // A fresh list for each menu: the same key may serve in two different menus.
    QStringList keys;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      const QString text = action->text();
      qsizetype at = text.indexOf(QLatin1Char('&'));
      // "&&" stands for a literal ampersand and marks no key. In "A && &B" the search finds index
      // 2, sees the pair, goes on from 4 and stops at 5, so the key is "b".
      while (at >= 0 && at + 1 < text.size() && text[at + 1] == QLatin1Char('&'))
        at = text.indexOf(QLatin1Char('&'), at + 2);
      // Catches both a text without any mark and one whose mark is its last character, which would
      // leave nothing to read as the key.
      ASSERT_TRUE(at >= 0 && at + 1 < text.size()) << "no key: " << text.toStdString();
      // Lower case, because an accelerator answers to either case: "&Zoom" and "&z" would clash.
      const QString key = text.mid(at + 1, 1).toLower();
      EXPECT_FALSE(keys.contains(key)) << key.toStdString() << " twice, in " << text.toStdString();
      keys << key;
    }
  }
  // Keeps the test from passing on an almost empty list of menus.
  EXPECT_GE(menus.size(), 2);
}

TEST_P(Language, TheOptionsDialogSpeaksItAndCutsNothingOff) {
  // The options are a global that other tests write too, so they start from their defaults. They
  // must be set before the dialog is made.
  OptionInformation = TOptionInformation{};
  // These values give the figures expected below: 200 of 255 is 78 %, 1500 ms is 1.5 seconds, and
  // a zoom of 2 is the 200 % choice.
  OptionInformation.Alpha = 200;
  OptionInformation.Interval = 1500;
  OptionInformation.SkinDirectory = "default";
  OptionInformation.Zoom = 2;
  TZDOptionWindow dialog(ExeDir);
  // Each row pairs a text copied from the dialog just after construction with its two expected
  // forms, so a text filled in only on showing would be missed.
  const std::vector<std::pair<QString, TText>> rows = {
      {dialog.windowTitle(), {"Zindrel - オプション", "Zindrel Options"}},
      {dialog.PageControl->tabText(0), {"基本", "General"}},
      {dialog.PageControl->tabText(1), {"ネットワークアダプタ", "Network Adapter"}},
      {dialog.Button_Cancel->text(), {"キャンセル(&C)", "&Cancel"}},
      {dialog.Button_OK->text(), {"更新(&A)", "&OK"}},
      {dialog.GroupBox_Alpha->title(), {"透明度", "Opacity"}},
      {dialog.Label_CurrentAlpha->text(), {"78 %", "78%"}},
      {dialog.Label_AlphaMin->text(), {"0%", "0%"}},
      {dialog.Label_AlphaMax->text(), {"100%", "100%"}},
      {dialog.GroupBox_Interval->title(), {"更新間隔", "Update Interval"}},
      {dialog.Label_CurrentInterval->text(), {"1.5 秒", "1.5 s"}},
      {dialog.Label_IntervalMin->text(), {"100ms", "100 ms"}},
      {dialog.Label_IntervalMax->text(), {"10,000ms", "10,000 ms"}},
      {dialog.RadioGroup_GraphType->title(), {"グラフの種類", "Graph Style"}},
      {dialog.RadioGroup_GraphType_Items->button(0)->text(), {"ノーマル", "Normal"}},
      {dialog.RadioGroup_GraphType_Items->button(1)->text(), {"炎", "Flame"}},
      {dialog.Label_Zoom->text(), {"拡大 :", "Zoom:"}},
      {dialog.ComboBox_Zoom->itemText(0), {"100 %", "100%"}},
      {dialog.ComboBox_Zoom->itemText(3), {"400 %", "400%"}},
      {dialog.ComboBox_Zoom->currentText(), {"200 %", "200%"}},
      {dialog.GroupBox_SkinFolder->title(), {"スキンのフォルダ", "Skin"}},
      {dialog.Label_MaxSpeed->text(), {"リンク速度 :", "Link speed:"}},
      {dialog.Label_MTU->text(), {"最大転送単位 (MTU) :", "MTU:"}},
      {dialog.Label_MAC->text(), {"MAC アドレス :", "MAC address:"}},
      {dialog.Label_MaxTransfer_Total->text(), {"基準 (合計) :", "Total at 100%:"}},
      {dialog.Label_MaxTransfer_In->text(), {"基準 (受信) :", "Incoming at 100%:"}},
      {dialog.Label_MaxTransfer_Out->text(), {"基準 (送信) :", "Outgoing at 100%:"}},
      {dialog.Label_MaxTransfer_Total_Unit->text(), {"MB/s", "MB/s"}},
      {dialog.CheckBox_MaxTransfer_TotalAuto->text(), {"自動", "Auto"}},
      {dialog.CheckBox_MaxTransfer_OutAuto->toolTip(),
       {"表示中の最大の速度に合わせて基準を自動で決めます",
        "Sets the 100% mark from the highest rate on the graph"}},
      {dialog.Label_Notes->text(),
       {"* 上の数値をグラフ、および％表示の基準にします",
        "* The graphs and percentages count these rates as 100%."}},
      {dialog.RadioGroup_Unit->title(), {"単位 (1B/s = 8bps)", "Units (1 B/s = 8 bps)"}},
      {dialog.RadioGroup_Unit_Items->button(0)->text(), {"bps", "bps"}},
      {dialog.RadioGroup_Unit_Items->button(1)->text(), {"B/s", "B/s"}},
      {dialog.Button_Update->text(), {"最新の情報に更新", "&Refresh"}},
  };
  for (const auto& [shown, text] : rows) EXPECT_EQ(shown, Pick(text));

  dialog.show();
  for (int page : {0, 1}) {
    // Only the current page is visible and laid out. The events are processed so that its layout
    // has settled before widths are measured.
    dialog.PageControl->setCurrentIndex(page);
    QApplication::processEvents();
    ExpectNothingClipped(dialog);
  }
  dialog.hide();
}

TEST_P(Language, TheOptionsDialogAsksForASkinInIt) {
  OptionInformation = TOptionInformation{};
  // This test makes no skin of that name, so even Cancel leads to the request to choose one. It is
  // a plain box, not an error.
  OptionInformation.SkinDirectory = "none";
  TZDOptionWindow dialog(ExeDir);
  dialog.Button_Cancel->click();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Kind, ZDMessageBox::TKind::Plain);
  EXPECT_EQ(Boxes[0].Title, Pick({"Zindrel - オプション", "Zindrel Options"}));
  EXPECT_EQ(Boxes[0].Text, Pick({"スキンを選んでください", "Please choose a skin."}));
}

TEST_P(Language, TheAboutDialogSpeaksItAndCutsNothingOff) {
  bool shown = false;
  OnNextModal([&](QWidget& widget) {
    auto* dialog = qobject_cast<TVersionDialogWindow*>(&widget);
    ASSERT_NE(dialog, nullptr);
    // Set only after the cast has succeeded, so a missing or different dialog leaves it false and
    // fails the test after the call.
    shown = true;
    const std::vector<std::pair<QString, TText>> rows = {
        {dialog->windowTitle(), {"Zindrel - バージョン", "About Zindrel"}},
        {dialog->Label_Caption1->text(), {"説明 :", "Description:"}},
        {dialog->Label_Caption2->text(), {"バージョン :", "Version:"}},
        {dialog->Label_Caption3->text(), {"著作権 :", "Copyright:"}},
        {dialog->Label_Web->text(), {"Web :", "Web:"}},
        {dialog->Label_Email->text(), {"E-mail :", "Email:"}},
        {dialog->Button_Close->text(), {"閉じる(&C)", "&Close"}},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(text, Pick(expected));
    ExpectNothingClipped(*dialog);
  });
  // On Linux this path leads to the running test program itself, whose version block the dialog
  // reads. The empty Boxes below shows that reading it raised no error.
  ShowVersionDialog(nullptr, "/proc/self/exe");
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Boxes.empty());
}

// The texts a user sees of widget and its children: window titles, labels,
// buttons, group titles, tabs, list headers, choices and tooltips.
QStringList VisibleTexts(QWidget& widget) {
  // findChildren leaves out the widget itself, so its own title and tooltip go in first.
  QStringList texts{widget.windowTitle(), widget.toolTip()};
  for (QWidget* w : widget.findChildren<QWidget*>()) {
    // Skips what the user cannot see at the moment, including tab pages that are not current. A
    // test can therefore hide a widget to keep its text out of the result.
    if (!w->isVisibleTo(&widget)) continue;
    texts << w->toolTip();
    if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
    if (auto* tabs = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    if (auto* tree = qobject_cast<QTreeWidget*>(w))
      for (int i = 0; i < tree->columnCount(); ++i)
        texts << tree->headerItem()->text(i) << tree->headerItem()->toolTip(i);
    if (auto* combo = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  }
  // A null QString compares equal to an empty one, so this drops every empty text.
  texts.removeAll(QString());
  return texts;
}

// Japanese: some kana or kanji, or nothing but figures, units, names and
// marks. English: no kana or kanji at all.
bool InLanguage(const QString& text, bool english) {
  // One Han, Hiragana or Katakana character is enough to make the whole text count as Japanese, so
  // a mixed text such as "拡大(&Z)" passes for Japanese and fails for English.
  bool japanese = false;
  for (const QChar c : text)
    japanese = japanese || c.script() == QChar::Script_Han ||
               c.script() == QChar::Script_Hiragana || c.script() == QChar::Script_Katakana;
  // Settles all but one case: Japanese is wanted and no such character was found. Only then do the
  // words decide.
  if (english || japanese) return english != japanese;
  // "Web" and "E-mail" are written so in Japanese; "eth" is the test's
  // interface, "B" to "GB" and "bps" the units.
  static const QStringList kWords = {"Zindrel", "bps", "Kbps", "Mbps", "Gbps", "B",
                                     "kB",      "KB",  "MB",   "GB",   "TB",   "s",
                                     "ms",      "Web", "E",    "mail", "eth",  "OK"};
  // Splitting at everything but A to Z leaves "78 %" without words, so it passes, and turns
  // "E-mail :" into "E" and "mail", both listed. An untranslated "Zoom:" gives "Zoom", which is
  // not listed, and fails. The comparison minds case, hence both "kB" and "KB".
  for (const QString& word :
       text.split(QRegularExpression(QStringLiteral("[^A-Za-z]+")), Qt::SkipEmptyParts))
    if (!kWords.contains(word)) return false;
  return true;
}

// Every window's visible texts, the menu's and the boxes' are in the
// language in use (the version block's own texts aside: they are data).
TEST_P(Language, EveryVisibleTextIsInIt) {
  // The second argument names the window in the failure message, as the text alone may not tell
  // where it came from.
  const auto expectAll = [&](const QStringList& texts, const char* where) {
    for (const QString& text : texts)
      EXPECT_TRUE(InLanguage(text, English())) << where << ": " << text.toStdString();
  };
  auto window = Make();
  QStringList menu;
  QList<QMenu*> menus = window->findChildren<QMenu*>();
  menus << window->PopupMenu();
  // Separators need no special case: their empty text holds no foreign character and no unlisted
  // word, so it passes in both languages.
  for (QMenu* m : menus)
    for (QAction* action : m->actions()) menu << action->text() << action->toolTip();
  expectAll(menu, "menu");

  OptionInformation = TOptionInformation{};
  TZDOptionWindow options(ExeDir);
  options.show();
  for (int page : {0, 1}) {
    options.PageControl->setCurrentIndex(page);
    QApplication::processEvents();
    expectAll(VisibleTexts(options), "options");
  }
  options.hide();

  // Triggering the action runs its handler at once, so the window can be looked up on the next
  // line.
  window->PopupMenu()->MI_History->trigger();
  THistoryWindow* history = window->findChild<THistoryWindow*>();
  ASSERT_NE(history, nullptr);
  expectAll(VisibleTexts(*history), "history");
  history->close();
  window->PopupMenu()->MI_Apps->trigger();
  ASSERT_NE(window->AppsWindow(), nullptr);
  expectAll(VisibleTexts(*window->AppsWindow()), "applications");
  window->AppsWindow()->close();

  OnNextModal([&](QWidget& widget) {
    auto* dialog = qobject_cast<TVersionDialogWindow*>(&widget);
    ASSERT_NE(dialog, nullptr);
    // Hiding these labels is what exempts them, since VisibleTexts passes over hidden widgets.
    // Their captions stay visible and are still checked.
    for (QLabel* data :
         {dialog->Label_FileDescription, dialog->Label_FileVersion, dialog->Label_URL,
          dialog->Label_EmailAddress, dialog->Label_LegalCopyright})
      data->hide();
    expectAll(VisibleTexts(*dialog), "about");
  });
  ShowVersionDialog(nullptr, "/proc/self/exe");
  // No box is required here, but whatever was recorded along the way must be in the language too.
  for (const TBox& box : Boxes) expectAll({box.Title, box.Text}, "box");
}

TEST_P(Language, EveryErrorPathSpeaksIt) {
  // A skin folder with nothing in it.
  fs::create_directories(ExeDir + "/skin/empty");
  // With no skin.ini to find, the expected message names the folder, closing slash included.
  WriteSettings("[Main]\nSkinDirectory=empty\n");
  // The window is built and destroyed at once; only the box raised in between matters.
  Make().reset();
  EXPECT_EQ(OnlyError(), Pick({"ファイル %1 は開けません", "Cannot open the file %1."},
                              ExeDir + "/skin/empty/"));

  // A picture that is no bitmap.
  fs::copy(ExeDir + "/skin/default", ExeDir + "/skin/bad", fs::copy_options::recursive);
  // The rest of the copied skin stays valid, so this picture is the only thing that can fail.
  std::ofstream(ExeDir + "/skin/bad/background.bmp", std::ios::trunc) << "not a bitmap";
  WriteSettings("[Main]\nSkinDirectory=bad\n");
  Make().reset();
  EXPECT_EQ(OnlyError(), Pick({"ファイル %1 はビットマップイメージとして不正です",
                               "The file %1 is not a valid bitmap image."},
                              ExeDir + "/skin/bad/background.bmp"));

  // A skin that asks for an absurd size, in its window and in a direction.
  CopySkinWith("huge", "Width=160", "Width=5000");
  WriteSettings("[Main]\nSkinDirectory=huge\n");
  Make().reset();
  EXPECT_EQ(OnlyError(),
            Pick({"スキンの Width が大きすぎます: 5000", "The skin's Width is too large: 5000."}));
  // The limit holds inside a direction's section as well, and the message then has to name the
  // section along with the key and the value.
  CopySkinWith("tall", "[Incoming]", "[Incoming]\nGraph_Height=70000");
  WriteSettings("[Main]\nSkinDirectory=tall\n");
  Make().reset();
  EXPECT_EQ(OnlyError(),
            Pick({"スキンの Incoming の Graph_Height が大きすぎます: 70000",
                  "The skin's Graph_Height in section Incoming is too large: 70000."}));

  // An activity icon that is no icon.
  std::ofstream(ExeDir + "/images/in.ico", std::ios::trunc) << "not an icon";
  // Drops the choice of the "tall" skin. Otherwise its error would turn up again next to the
  // icon's, and OnlyError accepts just one box.
  WriteSettings("[Main]\n");
  Make().reset();
  EXPECT_EQ(OnlyError(), Pick({"アイコン イメージが不正です: %1", "Not a valid icon image: %1"},
                              ExeDir + "/images/in.ico"));
  // Puts the good icon back so that the windows made further down do not raise this error again.
  // Without the overwrite option the copy would throw, as the broken file is still there.
  fs::copy(std::string(ZINDREL_SOURCE_DIR "/images/in.ico"), ExeDir + "/images/in.ico",
           fs::copy_options::overwrite_existing);

  // Settings that cannot be written: their folder is a file.
  std::ofstream(ExeDir + "/not-a-folder") << "x";
  // A path below a regular file cannot be created by any user, whereas a folder without write
  // permission would not stop root.
  const std::string unwritable = ExeDir + "/not-a-folder/Zindrel.ini";
  {
    // The inner block destroys the window before the clear that follows it, so a box raised while
    // it is being destroyed is not counted against a later step.
    TZDMainWindow window(TAppPaths{ExeDir, unwritable});
    window.SaveSettings();
    EXPECT_EQ(OnlyError(),
              Pick({"ファイル %1 に書き込めません", "Cannot write the file %1."}, unwritable));
    Boxes.clear();
  }
  Boxes.clear();

  // A history that cannot be opened: the reason speaks the message's language too.
  const std::string history = ExeDir + "/not-a-folder/Zindrel-history.sqlite3";
  // The store reports failure by throwing, not by a box, so the text is taken from the exception.
  // ErrorText has to give both the message and the reason inside it in the current language.
  try {
    THistoryStore store(history, 0);
    // Without this the test would pass silently if the constructor did not throw.
    ADD_FAILURE() << "a history inside a file opened";
  } catch (const EZDError& e) {
    EXPECT_EQ(ErrorText(e), Pick({"通信量の履歴ファイル %1 を開けません: 読み書きできません。\n"
                                  "通信量の履歴は記録されません。",
                                  "Cannot open the traffic history file %1: it cannot be read or "
                                  "written.\nNo traffic history will be recorded."},
                                 history));
  }

  // A version block without a translation table.
  ShowVersionDialog(nullptr, ZINDREL_SOURCE_DIR "/core/tests/data/version/NoTranslation.elf");
  // Nothing is waiting to close a dialog here, so the call has to end with the error box alone.
  EXPECT_EQ(OnlyError(),
            Pick({"情報の取得に失敗しました", "Could not read the version information."}));
}

// The language's own name becomes the suffix of each test's name; GoogleTest accepts only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Both, Language, testing::Values(kLanguageJapanese, kLanguageEnglish),
                         [](const auto& info) { return info.param.toStdString(); });

}  // namespace
