// SPDX-License-Identifier: MIT
#include "options/FolderListBox.h"

#include <utility>

#include "core/FolderList.h"

TFolderListBox::TFolderListBox(QWidget* owner) : QListWidget(owner) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  // The order comes from the core (ignoring case), not from Qt's sorting.
  setSortingEnabled(false);
}

void TFolderListBox::SetDirectory(const std::string& path) {
  FDirectory = FolderList::IsFolder(path) ? path : std::string();
  UpdateList();
}

void TFolderListBox::UpdateList() {
  clear();
  FFolders = FolderList::SubFolders(FDirectory);
  for (const std::string& name : FFolders) addItem(QString::fromLocal8Bit(name));
  // Selects again by name, because a folder's row may have moved. If the name is gone,
  // SelectFolder leaves nothing selected and forgets it.
  SelectFolder(FSelectedFolder);
}

// By value: UpdateList passes FSelectedFolder itself, which is cleared first.
void TFolderListBox::SelectFolder(std::string name) {
  FSelectedFolder.clear();
  clearSelection();
  setCurrentRow(-1);
  const int index = FolderList::FindFolder(FFolders, name);
  if (index < 0) return;
  setCurrentRow(index);
  scrollToItem(item(index));
  // Reached only for a name that was found, so FSelectedFolder is either empty or a listed folder
  // in the caller's spelling.
  FSelectedFolder = std::move(name);
}

int TFolderListBox::SelectedIndex() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.first());
}

std::string TFolderListBox::Folder(int index) const {
  return index >= 0 && index < static_cast<int>(FFolders.size()) ? FFolders[index] : std::string();
}

QItemSelectionModel::SelectionFlags TFolderListBox::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
  const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
  // Nothing under the pointer (below the last entry) selects nothing new.
  if (!index.isValid() || command.testFlag(QItemSelectionModel::Deselect) ||
      command.testFlag(QItemSelectionModel::Toggle))
    return QItemSelectionModel::NoUpdate;
  return command;
}
