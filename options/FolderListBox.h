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

 private:
  std::string FDirectory;
  std::string FSelectedFolder;
  std::vector<std::string> FFolders;  // entry i's name in the file system's bytes
};
