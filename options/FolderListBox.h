// SPDX-License-Identifier: MIT
#pragma once

#include <QListWidget>
#include <string>
#include <vector>

// A list box of the sub-folders of one folder, sorted ignoring case, that
// can select an entry by name.
class TFolderListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit TFolderListBox(QWidget* owner = nullptr);

  // Lists the sub-folders of path; a path that is no folder lists nothing.
  void SetDirectory(const std::string& path);
  void UpdateList();
  // Selects the last entry equal to name, ASCII letters ignoring case.
  void SelectFolder(std::string name);

  // The selected entry, -1 when none, and an entry's name as the file
  // system spells it.
  int SelectedIndex() const;
  std::string Folder(int index) const;

  const std::string& Directory() const { return FDirectory; }
  const std::string& SelectedFolder() const { return FSelectedFolder; }

 protected:
  // A single-select list box of Windows cannot be emptied by the user:
  // Ctrl+click and Ctrl+Space on the selected entry, and a click below the
  // entries, keep it selected.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;

 private:
  std::string FDirectory;
  std::string FSelectedFolder;
  std::vector<std::string> FFolders;  // entry i's name in the file system's bytes
};
