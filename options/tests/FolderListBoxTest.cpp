// SPDX-License-Identifier: MIT
#include "options/FolderListBox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QTest>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Gives each test a real folder tree on disk and an empty list widget. The tree mixes what the
// list shows with what it leaves out: three plain folders, one dot folder and one file. A test
// points the list at the tree, selects by name or by simulated input, then reads back entries,
// index and folder name.
class FolderListBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side in separate trees. The removal
    // that follows clears a tree left by an aborted run.
    root_ = fs::temp_directory_path() / ("zindrel-listbox-" + std::to_string(getpid()));
    fs::remove_all(root_);
    for (const char* name : {"default", "Blue", "_old", ".svn"})
      fs::create_directories(root_ / name);
    std::ofstream(root_ / "readme.txt") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }

  QStringList Entries() const {
    QStringList texts;
    for (int i = 0; i < list_.count(); ++i) texts << list_.item(i)->text();
    return texts;
  }

  fs::path root_;
  TFolderListBox list_;
};

TEST_F(FolderListBoxTest, ShowsSubFoldersAndSelectsByNameIgnoringCase) {
  list_.SetDirectory(root_.string());
  // "_old" comes first because '_' (0x5F) sorts before a lower-case 'b' (0x62); plain byte order
  // would put "Blue" (0x42) ahead.
  EXPECT_EQ(Entries(), (QStringList{"_old", "Blue", "default"}));

  list_.SelectFolder("DEFAULT");
  EXPECT_EQ(list_.SelectedIndex(), 2);
  EXPECT_EQ(list_.Folder(list_.SelectedIndex()), "default");
  // The name comes back as it was asked for, while Folder() gives the spelling on disk.
  EXPECT_EQ(list_.SelectedFolder(), "DEFAULT");

  list_.SelectFolder("");
  EXPECT_EQ(list_.SelectedIndex(), -1);
  EXPECT_EQ(list_.SelectedFolder(), "");
}

TEST_F(FolderListBoxTest, RebuildKeepsTheChosenFolderSelected) {
  list_.SetDirectory(root_.string());
  list_.SelectFolder("blue");
  fs::create_directories(root_ / "Aqua");
  list_.UpdateList();
  EXPECT_EQ(Entries(), (QStringList{"_old", "Aqua", "Blue", "default"}));
  // "Aqua" pushes "Blue" from index 1 to 2, so the selection follows the name, not the row.
  EXPECT_EQ(list_.SelectedIndex(), 2);
}

TEST_F(FolderListBoxTest, MissingOrEmptyFolderListsNothing) {
  list_.SetDirectory(root_.string());
  list_.SelectFolder("default");
  list_.SetDirectory((root_ / "missing").string());
  // A missing folder is not remembered as the directory; an existing but empty one is.
  EXPECT_EQ(list_.Directory(), "");
  EXPECT_EQ(list_.count(), 0);
  EXPECT_EQ(list_.SelectedIndex(), -1);

  list_.SetDirectory((root_ / "_old").string());
  EXPECT_EQ(list_.Directory(), (root_ / "_old").string());
  EXPECT_EQ(list_.count(), 0);
  EXPECT_EQ(list_.SelectedIndex(), -1);
}

// Ctrl+click or Ctrl+Space on the selected entry, or a click below the
// entries, leaves one entry selected; a plain click still moves it.
TEST_F(FolderListBoxTest, TheUserCannotEmptyTheSelection) {
  list_.SetDirectory(root_.string());
  list_.SelectFolder("Blue");
  list_.resize(200, 200);
  list_.show();
  QWidget* viewport = list_.viewport();
  const QPoint blue = list_.visualItemRect(list_.item(1)).center();
  ASSERT_EQ(list_.SelectedIndex(), 1);

  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, blue);
  EXPECT_EQ(list_.SelectedIndex(), 1);
  QTest::keyClick(&list_, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(list_.SelectedIndex(), 1);
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(100, 190));
  EXPECT_EQ(list_.SelectedIndex(), 1);

  const QPoint first = list_.visualItemRect(list_.item(0)).center();
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, first);
  EXPECT_EQ(list_.SelectedIndex(), 0);
}

}  // namespace
